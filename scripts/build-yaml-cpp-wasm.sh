#!/usr/bin/env bash
# Builds yaml-cpp for WebAssembly from Debian's own source package, the same
# version the native build links, and installs it (static library, headers,
# CMake package files) into build-web/yaml-cpp/. Kestrow's page needs it: its
# core reads and writes the YAML files of CoilSnake projects.
#
# Idempotent: when the library is installed already, nothing is done. It adds
# a deb-src entry for bookworm to apt's sources when none is there, and
# installs dpkg-dev (for `apt-get source`) and emscripten when they are
# missing.
#
#   scripts/build-yaml-cpp-wasm.sh [PREFIX]     default PREFIX: build-web/yaml-cpp
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
prefix="${1:-$root/build-web/yaml-cpp}"
work="$root/build-web/yaml-cpp-source"

stamp="$prefix/.built-with-exceptions"
if [ -f "$stamp" ] && [ -f "$prefix/lib/libyaml-cpp.a" ] && [ -f "$prefix/include/yaml-cpp/yaml.h" ]; then
    echo "yaml-cpp for WebAssembly is installed in $prefix"
    exit 0
fi

sudo=()
if [ "$(id -u)" -ne 0 ]; then sudo=(sudo); fi

missing=()
for p in dpkg-dev emscripten cmake; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
        missing+=("$p")
    fi
done

# `apt-get source` needs a deb-src entry. Debian 12's image lists only binary
# packages (in the deb822 file debian.sources), so add the matching sources.
have_sources() {
    grep -rqsE '^[[:space:]]*(deb-src[[:space:]]|Types:.*deb-src)' \
        /etc/apt/sources.list /etc/apt/sources.list.d/
}
updated=0
if ! have_sources; then
    echo "Adding a deb-src entry for bookworm to apt's sources"
    "${sudo[@]}" tee /etc/apt/sources.list.d/bookworm-sources.sources >/dev/null <<'EOF'
Types: deb-src
URIs: http://deb.debian.org/debian
Suites: bookworm bookworm-updates
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
EOF
    "${sudo[@]}" apt-get update -qq
    updated=1
fi
if ((${#missing[@]})); then
    echo "Installing: ${missing[*]}"
    ((updated)) || "${sudo[@]}" apt-get update -qq
    "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive \
        apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# The source of the version the native build uses.
version="$(dpkg-query -W -f='${source:Version}' libyaml-cpp-dev 2>/dev/null || true)"
package="yaml-cpp"
if [ -n "$version" ]; then package="yaml-cpp=$version"; fi

rm -rf "$work"
mkdir -p "$work"
# apt checks the downloaded files against the signed archive index;
# --no-check only skips the uploader's signature on the .dsc, which would
# need the debian-keyring package.
(cd "$work" && apt-get source --download-only -qq "$package" >/dev/null &&
    dpkg-source --no-check -x ./*.dsc source >/dev/null)
src="$work/source"

# Static, without tests, tools or the contrib parts the core does not use.
# With C++ exceptions: yaml-cpp reports every fault of a file by throwing,
# and the core catches that to name the file and its line.
emcmake cmake -S "$src" -B "$work/build" -G Ninja \
    -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_CXX_FLAGS=-fexceptions \
    -DCMAKE_INSTALL_PREFIX="$prefix" \
    -DYAML_BUILD_SHARED_LIBS=OFF \
    -DYAML_CPP_BUILD_TESTS=OFF \
    -DYAML_CPP_BUILD_TOOLS=OFF \
    -DYAML_CPP_BUILD_CONTRIB=OFF \
    -DYAML_CPP_INSTALL=ON >/dev/null
cmake --build "$work/build" -j "$(nproc)"
rm -rf "$prefix"
cmake --install "$work/build" >/dev/null
touch "$stamp"
rm -rf "$work"
echo "yaml-cpp for WebAssembly installed in $prefix"
