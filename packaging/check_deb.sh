#!/usr/bin/env bash
# Builds the Debian package of a built tree with CPack, checks its name,
# control fields and contents, and runs lintian on it: any error, a warning,
# or a binary without Debian's hardening fails the check.
# Usage: check_deb.sh BUILD_DIR SOURCE_DIR VERSION GUI   (GUI: 1 with the windows)
set -euo pipefail
build=$1 source_dir=$2 version=$3 gui=$4
# shellcheck source=packaging/expected_files.sh
source "$source_dir/packaging/expected_files.sh"
fail() {
    echo "check_deb: $*" >&2
    exit 1
}

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
"${CPACK:-cpack}" -G DEB --config "$build/CPackConfig.cmake" -B "$work" >/dev/null
deb="$work/zumbrel-kestrow_${version}_$(dpkg --print-architecture).deb"
[ -f "$deb" ] || fail "no $(basename "$deb") among: $(ls "$work")"

dpkg-deb -c "$deb" | awk '{print $6}' >"$work/contents"
echo "== contents of $(basename "$deb")"
cat "$work/contents"
while read -r f; do
    grep -qx "./usr/$f" "$work/contents" || fail "the package lacks /usr/$f"
done < <(expected_files "$gui")

depends="$(dpkg-deb -f "$deb" Depends)"
echo "== Depends: $depends"
libraries=(libc6 libstdc++6)
if [ "$gui" = 1 ]; then libraries+=(libqt6widgets6 libqt6multimedia6); fi
for library in "${libraries[@]}"; do
    [[ "$depends" == *"$library "* ]] || fail "Depends names no $library"
done
# The face the windows are laid out for.
if [ "$gui" = 1 ]; then
    [[ "$depends" == *"fonts-liberation"* ]] || fail "Depends names no fonts-liberation"
fi

changelog_version="$(dpkg-parsechangelog -l "$source_dir/packaging/changelog" -S Version)"
[ "$changelog_version" = "$version" ] ||
    fail "packaging/changelog is at $changelog_version, the project at $version"

echo "== lintian"
lintian --fail-on error,warning --display-info "$deb" | tee "$work/lintian"
# Missing hardening is only an informational tag; it fails the check too.
if grep -q 'hardening-' "$work/lintian"; then
    fail "lintian finds hardening missing: $(grep 'hardening-' "$work/lintian" | tr '\n' ' ')"
fi
