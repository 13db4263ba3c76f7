# Sourced by the window programs' command-line checks: runs the program
# given as $app and counts what does not end as expected in $failures.
#
# check PLATFORM STATUS STDOUT STDERR ARGS...: runs the program with the Qt
# platform PLATFORM ("none": no display and no platform at all); STDOUT and
# STDERR are grep -E expressions over the whole output, "" for no output;
# they hold no line break, which grep would take for a second expression
# that matches anything ([[:space:]] matches one). Variables in the array
# check_env (NAME=value) are set for the program too.
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
failures=0
check_env=()

check() {
    local platform=$1 want=$2 out=$3 err=$4 status=0
    shift 4
    local display=(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM)
    [[ $platform == none ]] || display+=(QT_QPA_PLATFORM="$platform")
    display+=("${check_env[@]}")
    "${display[@]}" timeout 20 "$app" "$@" >"$work/out" 2>"$work/err" || status=$?
    if [[ $status != "$want" ]] || ! matches "$out" "$work/out" || ! matches "$err" "$work/err"; then
        echo "FAIL: $(basename "$app") $* ended with $status (expected $want)" >&2
        echo "--- stdout" >&2; cat "$work/out" >&2
        echo "--- stderr" >&2; cat "$work/err" >&2
        failures=$((failures + 1))
    fi
}
matches() { # PATTERN FILE
    if [[ -z $1 ]]; then [[ ! -s $2 ]]; else grep -Eqz -- "$1" "$2"; fi
}

# Ends the script: status 1 when any check failed.
finish() {
    ((failures == 0)) || exit 1
    echo "PASS: --help, --version and refusals"
}
