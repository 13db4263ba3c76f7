#!/usr/bin/env bash
# End-to-end check of the real kestrow under Xvfb with a window manager
# (openbox), driven by real key presses: Alt+F, L, pick the image in the Open
# ROM picker's file list, Enter; type a new first name; Enter (Apply
# Changes); check the bytes in the file; load again, this time pressing Enter
# with the focus in the picker's folder list; Esc ends it. Then: WWWWWW shows
# whole in Text1, `kestrow FILE` starts with the file loaded, and a 16-point
# desktop font leaves the window as it is drawn. With ZK_SCREENSHOT_DIR set,
# a picture of the window is saved there.
set -euo pipefail

kestrow="${1:?usage: e2e_kestrow.sh path/to/kestrow}"

if [[ -z "${KESTROW_E2E_DISPLAY:-}" ]]; then
    for tool in xvfb-run openbox xdotool xclip python3 import compare; do
        command -v "$tool" >/dev/null || { echo "SKIP: $tool not installed"; exit 77; }
    done
    exec xvfb-run -a -s "-screen 0 1024x768x24" env KESTROW_E2E_DISPLAY=1 "$0" "$@"
fi

# Under Xvfb the real window system is wanted, not the offscreen one.
export QT_QPA_PLATFORM=xcb
unset XDG_SESSION_TYPE WAYLAND_DISPLAY

work="$(mktemp -d)"
pid=""
wm=""
stop() { # ends the process $1 started by this script and waits for it
    if [[ -n "$1" ]] && kill -0 "$1" 2>/dev/null; then
        kill "$1" 2>/dev/null || true
        wait "$1" 2>/dev/null || true
    fi
}
cleanup() {
    stop "$pid"
    stop "$wm"
    rm -rf "$work"
}
trap cleanup EXIT

fail() {
    echo "FAIL: $*" >&2
    echo "--- kestrow output ---" >&2
    cat "$work/kestrow.log" >&2 || true
    echo "--- openbox output ---" >&2
    cat "$work/openbox.log" >&2 || true
    exit 1
}

# The window manager gives focus and activation as on a desktop: a new
# window is activated, and closing the modal picker hands the activation back
# to the editor. --startup runs once openbox manages the screen.
openbox --sm-disable --startup "touch $work/wm-ready" >"$work/openbox.log" 2>&1 &
wm=$!
for _ in $(seq 100); do
    [[ -e "$work/wm-ready" ]] && break
    kill -0 "$wm" 2>/dev/null || fail "openbox ended at start"
    sleep 0.1
done
[[ -e "$work/wm-ready" ]] || fail "openbox did not start"

# A generated unheadered image: sparse, the title at 0xFFC0, "Ness" in
# field 1 and a field 2 holding a byte without a character.
python3 - "$work/game.smc" <<'PY'
import sys
with open(sys.argv[1], "wb") as f:
    f.truncate(0x160000)
    f.seek(0xFFC0); f.write(b"EARTH BOUND")
    f.seek(0x15F4CF); f.write(bytes.fromhex("7e95a3a30000" "71ff72000000"))
PY
cp "$work/game.smc" "$work/original.smc"

field() { # field k of game.smc as hex
    python3 - "$work/game.smc" "$1" <<'PY'
import sys
with open(sys.argv[1], "rb") as f:
    f.seek(0x15F4CF + 6 * (int(sys.argv[2]) - 1)); print(f.read(6).hex())
PY
}

find_window() { # exact title; waits up to 20 s
    local id
    id="$(timeout 20 xdotool search --sync --onlyvisible --name "^$1\$" 2>/dev/null | head -n1)" || true
    [[ -n "$id" ]] || fail "no window named \"$1\""
    echo "$id"
}

visible_windows() { # how many windows of the program are shown
    xdotool search --onlyvisible --pid "$pid" 2>/dev/null | wc -l
}

wait_active() { # window id; waits up to 10 s for the window manager to activate it
    for _ in $(seq 50); do
        [[ "$(xdotool getactivewindow 2>/dev/null)" == "$1" ]] && return 0
        sleep 0.2
    done
    fail "window $1 (\"$2\") was not activated"
}

open_picker() { # File > Load ROM by its access keys; sets $picker
    local before
    before="$(visible_windows)"
    xdotool key --clearmodifiers alt+f
    for _ in $(seq 50); do
        (($(visible_windows) > before)) && break
        sleep 0.2
    done
    (($(visible_windows) > before)) || fail "Alt+F opened no menu"
    xdotool key l
    picker="$(find_window "Open ROM")"
    wait_active "$picker" "Open ROM"
}

wait_picker_closed() { # and the editor active again, its focus where it was
    for _ in $(seq 50); do
        xdotool search --onlyvisible --name '^Open ROM$' >/dev/null 2>&1 || break
        sleep 0.2
    done
    xdotool search --onlyvisible --name '^Open ROM$' >/dev/null 2>&1 && fail "the picker did not close after $1"
    wait_active "$main" Kestrow
    sleep 0.3
}

text1() { # the text of the focused box, Text1, through the clipboard
    xdotool key ctrl+a ctrl+c
    sleep 0.3
    timeout 5 xclip -o -selection clipboard 2>/dev/null || true
}

shot() { # window id, PNG file: what the window shows
    import -window "$1" "png:$2" 2>>"$work/import.log" || fail "no screenshot of window $1"
}

# Two screenshots may differ by the blinking text cursor: at most two
# cursors of a box's height.
caret_pixels=60
pixels_differing() { # PNG, PNG: how many pixels differ
    local n
    n="$(compare -metric AE "$1" "$2" null: 2>&1)" || true
    [[ "$n" =~ ^[0-9]+$ ]] || fail "cannot compare $1 with $2: $n"
    echo "$n"
}

quit_kestrow() { # Esc ends the program, with status 0
    xdotool key Escape
    for _ in $(seq 50); do
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.2
    done
    kill -0 "$pid" 2>/dev/null && fail "kestrow still runs after Esc"
    local status=0
    wait "$pid" || status=$?
    pid=""
    [[ "$status" == 0 ]] || fail "kestrow ended with status $status"
}

# A subfolder, for the picker's folder list to highlight.
mkdir "$work/saves"

(cd "$work" && exec "$kestrow") >"$work/kestrow.log" 2>&1 &
pid=$!

main="$(find_window Kestrow)"
wait_active "$main" Kestrow

# First load: focus starts in the drive list; Tab to the folder list, Tab to
# the file list, Down picks its first (only) file, Enter confirms.
open_picker
xdotool key Tab
sleep 0.2
xdotool key Tab
sleep 0.2
xdotool key Down
sleep 0.2
xdotool key Return
wait_picker_closed "Enter in the file list"

# The focus is back in Text1, which now holds the loaded name.
loaded="$(text1)"
[[ "$loaded" == "Ness  " ]] || fail "Text1 holds \"$loaded\" after loading, expected \"Ness  \""

xdotool key ctrl+a
xdotool type --delay 50 "Paula"
sleep 0.2
xdotool key Return
for _ in $(seq 50); do
    [[ "$(field 1)" == "8091a59c9100" ]] && break
    sleep 0.2
done

got1="$(field 1)"
got2="$(field 2)"
[[ "$got1" == "8091a59c9100" ]] || fail "field 1 is $got1, expected 8091a59c9100 (\"Paula\")"
[[ "$got2" == "71ff72000000" ]] || fail "field 2 is $got2, the untouched field changed"
python3 - "$work/game.smc" "$work/original.smc" <<'PY' || fail "bytes outside field 1 changed"
import sys
new, old = (open(p, "rb").read() for p in sys.argv[1:3])
start = 0x15F4CF
sys.exit(0 if len(new) == len(old) and new[:start] == old[:start] and new[start + 6:] == old[start + 6:] else 1)
PY

# Second load, confirmed from the folder list: pick the file, Shift+Tab back
# to the folder list, highlight the subfolder, Enter. Enter there clicks
# Open, so the file of the open folder is loaded and no folder is opened.
xdotool key ctrl+a
xdotool type --delay 50 "Jeff"
open_picker
xdotool key Tab
sleep 0.2
xdotool key Tab
sleep 0.2
xdotool key Down
sleep 0.2
xdotool key shift+Tab
sleep 0.2
xdotool key Down
sleep 0.2
xdotool key Return
wait_picker_closed "Enter in the folder list"
loaded="$(text1)"
[[ "$loaded" == "Paula " ]] || fail "Text1 holds \"$loaded\" after the second load, expected \"Paula \""

# Six of the widest letters show whole in a box of the narrow kind: the
# window looks the same with the cursor at either end of the name, but for
# the cursor itself.
xdotool key ctrl+a
xdotool type --delay 50 "WWWWWW"
xdotool key Home
sleep 0.5
shot "$main" "$work/home.png"
xdotool key End
sleep 0.5
shot "$main" "$work/end.png"
differing="$(pixels_differing "$work/home.png" "$work/end.png")"
((differing <= caret_pixels)) ||
    fail "WWWWWW scrolls in Text1: $differing pixels differ between Home and End"
xdotool key ctrl+a
xdotool type --delay 50 "Paula"

quit_kestrow

# kestrow FILE, started elsewhere, opens with that image loaded; Apply
# Changes then writes into that file.
(cd / && exec "$kestrow" "$work/game.smc") >"$work/kestrow.log" 2>&1 &
pid=$!
main="$(find_window Kestrow)"
wait_active "$main" Kestrow
sleep 0.5
loaded="$(text1)"
[[ "$loaded" == "Paula " ]] || fail "kestrow FILE shows \"$loaded\" in Text1, expected \"Paula \""
xdotool key ctrl+a
xdotool type --delay 50 "Jeff"
xdotool key Return
for _ in $(seq 50); do
    [[ "$(field 1)" == "7a9596960000" ]] && break
    sleep 0.2
done
[[ "$(field 1)" == "7a9596960000" ]] || fail "after kestrow FILE, field 1 is $(field 1), not \"Jeff\""
quit_kestrow

# A desktop font of 16 points leaves the window as it is: it is drawn the
# same as under the desktop's default font (both read through KDE's settings
# file, as Qt reads a desktop's font), but for the cursor.
for size in default 16; do
    mkdir -p "$work/desktop-$size"
    if [[ $size != default ]]; then
        printf '[General]\nfont=DejaVu Sans,%s,-1,5,50,0,0,0,0,0\nmenuFont=DejaVu Sans,%s,-1,5,50,0,0,0,0,0\n' \
            "$size" "$size" >"$work/desktop-$size/kdeglobals"
    fi
    (cd "$work" && exec env XDG_CONFIG_HOME="$work/desktop-$size" XDG_CURRENT_DESKTOP=KDE \
        KDE_SESSION_VERSION=5 "$kestrow") >"$work/kestrow.log" 2>&1 &
    pid=$!
    main="$(find_window Kestrow)"
    wait_active "$main" Kestrow
    sleep 1
    shot "$main" "$work/font-$size.png"
    quit_kestrow
done
differing="$(pixels_differing "$work/font-default.png" "$work/font-16.png")"
((differing <= caret_pixels)) ||
    fail "a 16-point desktop font changes the window: $differing pixels differ"

# The README's picture of the window: an image whose 49 names are all set,
# opened as `kestrow FILE`, with the window manager's frame.
if [[ -n "${ZK_SCREENSHOT_DIR:-}" ]]; then
    mkdir -p "$ZK_SCREENSHOT_DIR" || fail "cannot create $ZK_SCREENSHOT_DIR"
    python3 - "$work/picture.smc" <<'PY'
import sys
names = """Arlo Benji Corin Dax Ezra Finn Gus
Hazel Iris Juno Kira Lena Mira Nora
Otto Pax Quinn Rolf Sven Theo Ugo
Vik Wes Xan Yuri Zed Abe Bo
Rex Biscut Pepper Scout Ziggy Mochi Ace
Waffle Pizza Tacos Ramen Mango Donut Sushi
Kites Comics Jazz Robots Stars Trains Yoyos""".split()
def code(c):
    return 0 if c == " " else ord(c) + 0x30
table = b"".join(bytes(code(c) for c in name.ljust(6)) for name in names)
with open(sys.argv[1], "wb") as f:
    f.truncate(0x160000)
    f.seek(0xFFC0); f.write(b"EARTH BOUND")
    f.seek(0x15F4CF); f.write(table)
PY
    (cd "$work" && exec "$kestrow" "$work/picture.smc") >"$work/kestrow.log" 2>&1 &
    pid=$!
    main="$(find_window Kestrow)"
    wait_active "$main" Kestrow
    sleep 1
    loaded="$(text1)"
    [[ "$loaded" == "Arlo  " ]] || fail "the picture's image shows \"$loaded\" in Text1"
    xdotool key End
    sleep 0.5
    import -frame -window "$main" -strip -define png:exclude-chunks=date,time \
        "png:$ZK_SCREENSHOT_DIR/kestrow.png" 2>>"$work/import.log" || fail "no picture of the window"
    echo "picture of the window in $ZK_SCREENSHOT_DIR/kestrow.png"
    quit_kestrow
fi

stop "$wm"
wm=""
echo "PASS: loaded, edited, applied, loaded again from the folder list, quit through the real window; WWWWWW shows whole; kestrow FILE loads the file; the layout holds at a 16-point desktop font"
