#!/usr/bin/env bash
# Installs a built tree into a staging folder (DESTDIR), as a package build
# does, checks that every file is where a desktop looks for it, and runs the
# installed command-line programs from there on real input.
# Usage: check_install.sh BUILD_DIR VERSION GUI   (GUI: 1 with the windows)
set -euo pipefail
build=$1 version=$2 gui=$3
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
# shellcheck source=packaging/expected_files.sh
source "$here/expected_files.sh"
fail() {
    echo "check_install: $*" >&2
    exit 1
}

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
DESTDIR="$work/stage" "${CMAKE:-cmake}" --install "$build" --prefix /usr >/dev/null
usr="$work/stage/usr"

while read -r f; do
    [ -f "$usr/$f" ] || fail "not installed: /usr/$f"
done < <(expected_files "$gui")

if [ "$gui" = 1 ]; then
    for size in 32 48 64 128; do
        for icon in "$usr/share/icons/hicolor/${size}x$size/apps/"*.png; do
            file -b "$icon" | grep -q "^PNG image data, $size x $size," ||
                fail "$icon is not a $size-pixel PNG: $(file -b "$icon")"
        done
    done
    for metainfo in "$usr"/share/metainfo/*.metainfo.xml; do
        grep -q "<release version=\"$version\"" "$metainfo" ||
            fail "$metainfo names no release $version"
    done
    # Metadata and menu entries as one installed whole.
    appstreamcli validate-tree --no-net "$usr" || fail "appstreamcli validate-tree failed"
    # Each menu entry starts an installed program and shows a theme icon.
    for entry in "$usr"/share/applications/*.desktop; do
        exec_line="$(sed -n 's/^Exec=//p' "$entry")"
        icon="$(sed -n 's/^Icon=//p' "$entry")"
        [ -x "$usr/bin/${exec_line%% *}" ] || fail "$entry starts '$exec_line', not installed"
        for size in 32 48 64 128; do
            [ -f "$usr/share/icons/hicolor/${size}x$size/apps/$icon.png" ] ||
                fail "$entry shows icon $icon, not installed at $size pixels"
        done
    done
    # Kestrow's entry opens ROM images: the file manager hands it the file.
    kestrow_entry="$usr/share/applications/io.github.zumbrel.Kestrow.desktop"
    grep -qx 'MimeType=application/vnd.nintendo.snes.rom;' "$kestrow_entry" ||
        fail "$kestrow_entry declares no MimeType=application/vnd.nintendo.snes.rom;"
    grep -qx 'Exec=kestrow %f' "$kestrow_entry" || fail "$kestrow_entry does not pass the file (%f)"
    # GLib, which menus and file managers read the entries with, takes both
    # and makes Kestrow the handler of ROM images once the package's trigger
    # (update-desktop-database) has run. Only the staged files are seen: no
    # entry of this machine or of its user.
    update-desktop-database "$usr/share/applications"
    mkdir -p "$work/home/data" "$work/home/config"
    env -i HOME="$work/home" PATH="$usr/bin:/usr/bin:/bin" \
        XDG_DATA_DIRS="$usr/share" XDG_DATA_HOME="$work/home/data" \
        XDG_CONFIG_HOME="$work/home/config" XDG_CONFIG_DIRS="$work/home/config" \
        XDG_CURRENT_DESKTOP=GNOME \
        /usr/bin/python3 "$here/check_desktop_entries.py" "$usr" ||
        fail "GLib does not take the menu entries as installed"
    # The installed window programs answer --version and --help without a
    # display, and otherwise start and keep running until stopped.
    for program in zumbrel kestrow; do
        said="$(env -u DISPLAY -u QT_QPA_PLATFORM timeout 10 "$usr/bin/$program" --version)" ||
            fail "installed $program --version failed"
        [ "$said" = "$program $version" ] || fail "$program --version says '$said'"
        env -u DISPLAY -u QT_QPA_PLATFORM timeout 10 "$usr/bin/$program" --help >"$work/help" ||
            fail "installed $program --help failed"
        grep -q "^Usage: $program " "$work/help" || fail "$program --help prints no usage line"
    done
    for program in zumbrel kestrow; do
        status=0
        QT_QPA_PLATFORM=offscreen timeout 3 "$usr/bin/$program" >/dev/null 2>&1 || status=$?
        [ "$status" = 124 ] || fail "installed $program ended with status $status at start"
    done
fi

# The installed programs, run from the staging folder. Outputs are taken
# whole before they are searched, so no program meets a closed pipe.
for program in zumbrel-cli kestrow-cli; do
    said="$("$usr/bin/$program" --version)"
    [[ "${said%%$'\n'*}" == *"$version"* ]] || fail "$program --version says '$said', not $version"
    [[ "$(zcat "$usr/share/man/man1/$program.1.gz")" == *"$version"* ]] ||
        fail "the manual page of $program does not come from its --version"
done

text="Well, this is just about the end of the road."
printf '%s' "$text" >"$work/script.txt"
"$usr/bin/zumbrel-cli" -o "$work/packed.txt" "$work/script.txt"
grep -qF '[15 ' "$work/packed.txt" || fail "zumbrel-cli replaced no phrase: $(cat "$work/packed.txt")"
[ "$("$usr/bin/zumbrel-cli" --expand "$work/packed.txt")" = "$text" ] ||
    fail "zumbrel-cli --expand does not give the text back"

# An unheadered image (a whole number of 32 KiB banks) that holds the table,
# with the game's title where kestrow-cli looks for it before writing.
rom="$work/game.sfc"
truncate -s 1536K "$rom"
printf 'EARTH BOUND' | dd of="$rom" bs=1 seek=$((0xFFC0)) conv=notrunc status=none
"$usr/bin/kestrow-cli" set "$rom" 8 Poochy >/dev/null
[[ "$("$usr/bin/kestrow-cli" list --json "$rom")" == *'"Poochy"'* ]] ||
    fail "kestrow-cli does not read back the name it wrote"
[ "$(stat -c %s "$rom")" = $((1536 * 1024)) ] || fail "kestrow-cli changed the size of $rom"
echo "check_install: all files in place, installed programs work"
