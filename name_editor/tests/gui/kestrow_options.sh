#!/usr/bin/env bash
# kestrow's command line: --help and --version print and end the program
# (with no display at all), and what it does not know, or a second file, is refused with
# status 2 before any window opens.
#
#   kestrow_options.sh <kestrow> <version>
set -uo pipefail
app=$1 version=$2
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
failures=0

# check PLATFORM STATUS STDOUT STDERR ARGS...: runs the program with the Qt
# platform PLATFORM ("none": no display and no platform at all); STDOUT and
# STDERR are grep -E expressions over the whole output, "" for no output.
check() {
    local platform=$1 want=$2 out=$3 err=$4 status=0
    shift 4
    local display=(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM)
    [[ $platform == none ]] || display+=(QT_QPA_PLATFORM="$platform")
    "${display[@]}" timeout 20 "$app" "$@" >"$work/out" 2>"$work/err" || status=$?
    if [[ $status != "$want" ]] || ! matches "$out" "$work/out" || ! matches "$err" "$work/err"; then
        echo "FAIL: kestrow $* ended with $status (expected $want)" >&2
        echo "--- stdout" >&2; cat "$work/out" >&2
        echo "--- stderr" >&2; cat "$work/err" >&2
        failures=$((failures + 1))
    fi
}
matches() { # PATTERN FILE
    if [[ -z $1 ]]; then [[ ! -s $2 ]]; else grep -Eqz -- "$1" "$2"; fi
}

check none 0 "^Usage: kestrow \[options\] \[FILE\].*-v, --version.*FILE" "" --help
check none 0 "^Usage: kestrow \[options\]" "" -h
check none 0 "^kestrow ${version//./\\.}"$'\n'"$" "" --version
check none 0 "^kestrow ${version//./\\.}"$'\n'"$" "" -v
check offscreen 2 "" "kestrow: Unknown option 'bogus'" --bogus
check offscreen 2 "" "kestrow: Only one FILE can be opened, not 2" one.smc two.smc

((failures == 0)) || exit 1
echo "PASS: --help, --version and refusals"
