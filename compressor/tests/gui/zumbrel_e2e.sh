#!/bin/bash
# Starts the real zumbrel in an X server (run under xvfb-run) with a window
# manager (openbox), pastes a script into the text box, presses Enter, copies
# the result back out and compares it with zumbrel-cli's output for the same
# text; then Esc has to end the process. Last, the window is drawn the same
# under a 16-point desktop font as under the default one. With
# ZK_SCREENSHOT_DIR set, a picture of the window is saved there.
#
#   zumbrel_e2e.sh <zumbrel> <zumbrel-cli>
set -u

app=$(realpath "$1")
cli=$(realpath "$2")
export QT_QPA_PLATFORM=xcb

fail() {
    echo "FAIL: $*" >&2
    if [ -s "${work:-}/app.log" ]; then
        echo "--- zumbrel's output" >&2
        cat "$work/app.log" >&2
    fi
    if [ -s "${work:-}/openbox.log" ]; then
        echo "--- openbox's output" >&2
        cat "$work/openbox.log" >&2
    fi
    exit 1
}

for tool in openbox xdotool xclip import compare; do
    command -v "$tool" >/dev/null || fail "$tool is not installed"
done
[ -n "${DISPLAY:-}" ] || fail "no DISPLAY (run under xvfb-run -a)"

work=$(mktemp -d)
pid=
wm=
stop() { # ends the process $1 started by this script and waits for it
    if [ -n "$1" ] && kill -0 "$1" 2>/dev/null; then
        kill "$1" 2>/dev/null
        wait "$1" 2>/dev/null
    fi
}
cleanup() {
    stop "$pid"
    stop "$wm"
    rm -rf "$work"
}
trap cleanup EXIT

# The window manager activates the new window and moves the focus as on a
# desktop. --startup runs once openbox manages the screen.
openbox --sm-disable --startup "touch $work/wm-ready" >"$work/openbox.log" 2>&1 &
wm=$!
for _ in $(seq 1 100); do
    [ -e "$work/wm-ready" ] && break
    kill -0 "$wm" 2>/dev/null || fail "openbox ended at start"
    sleep 0.1
done
[ -e "$work/wm-ready" ] || fail "openbox did not start"

printf '%s' "@The end.[03 00]
@Well... in the house, I don't know what's up with that meteor.[13 02]
@Hey, you! Thank you for coming to the town of Onett[02]" >"$work/input.txt"
"$cli" <"$work/input.txt" >"$work/expected.txt" || fail "zumbrel-cli failed"
cmp -s "$work/input.txt" "$work/expected.txt" && fail "the sample text does not compress"

cd "$work" || fail "no work folder"
"$app" >"$work/app.log" 2>&1 &
pid=$!

wid=$(timeout 30 xdotool search --sync --onlyvisible --name '^Zumbrel$' 2>/dev/null | head -n 1)
[ -n "$wid" ] || fail "the Zumbrel window did not appear"
echo "window $wid, process $pid"

ok=
for attempt in 1 2 3 4 5 6 7 8; do
    kill -0 "$pid" 2>/dev/null || fail "zumbrel ended early"
    xclip -selection clipboard -i <"$work/input.txt"
    xdotool mousemove --window "$wid" 100 80 click 1
    sleep 0.5
    xdotool key --clearmodifiers ctrl+a ctrl+v
    sleep 0.5
    xdotool key --clearmodifiers Return
    sleep 1
    xdotool key --clearmodifiers ctrl+a ctrl+c
    sleep 0.5
    timeout 5 xclip -o -selection clipboard >"$work/got.txt" 2>/dev/null
    if cmp -s "$work/expected.txt" "$work/got.txt"; then
        ok=1
        break
    fi
    echo "attempt $attempt: text read back does not match yet" >&2
    sleep $attempt
done
if [ -z "$ok" ]; then
    echo "--- expected" >&2
    cat "$work/expected.txt" >&2
    echo "--- got" >&2
    cat "$work/got.txt" >&2
    fail "the window's result differs from zumbrel-cli's"
fi
echo "window result matches zumbrel-cli ($(wc -c <"$work/got.txt") bytes)"

# The README's picture of the window: the compressed text in the box, the
# selection gone, with the window manager's frame.
if [ -n "${ZK_SCREENSHOT_DIR:-}" ]; then
    mkdir -p "$ZK_SCREENSHOT_DIR" || fail "cannot create $ZK_SCREENSHOT_DIR"
    xdotool key --clearmodifiers ctrl+End
    sleep 1
    import -frame -window "$wid" -strip -define png:exclude-chunks=date,time \
        "png:$ZK_SCREENSHOT_DIR/zumbrel.png" 2>/dev/null || fail "no picture of the window"
    echo "picture of the window in $ZK_SCREENSHOT_DIR/zumbrel.png"
fi

xdotool key --clearmodifiers Escape
for _ in $(seq 1 50); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.2
done
kill -0 "$pid" 2>/dev/null && fail "zumbrel still runs 10 s after Esc"
wait "$pid"
status=$?
pid=
[ "$status" -eq 0 ] || fail "zumbrel ended with status $status"
echo "Esc ended zumbrel"

# A desktop font of 16 points leaves the window as it is: it is drawn the
# same as under the desktop's default font (both read through KDE's settings
# file, as Qt reads a desktop's font), but for the blinking text cursor.
for size in default 16; do
    mkdir -p "$work/desktop-$size"
    if [ "$size" != default ]; then
        printf '[General]\nfont=DejaVu Sans,%s,-1,5,50,0,0,0,0,0\n' "$size" \
            >"$work/desktop-$size/kdeglobals"
    fi
    XDG_CONFIG_HOME="$work/desktop-$size" XDG_CURRENT_DESKTOP=KDE KDE_SESSION_VERSION=5 \
        "$app" >"$work/app.log" 2>&1 &
    pid=$!
    wid=$(timeout 30 xdotool search --sync --onlyvisible --name '^Zumbrel$' 2>/dev/null | head -n 1)
    [ -n "$wid" ] || fail "the Zumbrel window did not appear (desktop font $size)"
    sleep 1
    import -window "$wid" "png:$work/font-$size.png" 2>/dev/null || fail "no screenshot of the window"
    stop "$pid"
    pid=
done
differing=$(compare -metric AE "$work/font-default.png" "$work/font-16.png" null: 2>&1)
case "$differing" in
'' | *[!0-9]*) fail "cannot compare the screenshots: $differing" ;;
esac
# At most the text cursor, one pixel wide and a line high, differs.
[ "$differing" -le 30 ] || fail "a 16-point desktop font changes the window: $differing pixels differ"
echo "a 16-point desktop font leaves the window as it is ($differing pixels differ)"
stop "$wm"
wm=
