#!/usr/bin/env bash
# kestrow's command line: --help and --version print and end the program
# (with no display at all), and what it does not know, or a second file, is refused with
# status 2 before any window opens; without a display it says so and ends
# with status 2.
#
#   kestrow_options.sh <kestrow> <version>
set -uo pipefail
app=$1 version=$2
source "$(dirname "${BASH_SOURCE[0]}")/../../../test_support/command_line_check.sh"

check none 0 "^Usage: kestrow \[options\] \[FILE\].*-v, --version.*FILE" "" --help
check none 0 "^Usage: kestrow \[options\]" "" -h
check none 0 "^kestrow ${version//./\\.}[[:space:]]$" "" --version
check none 0 "^kestrow ${version//./\\.}[[:space:]]$" "" -v
check offscreen 2 "" "kestrow: Unknown option 'bogus'" --bogus
check offscreen 2 "" "kestrow: Only one FILE can be opened, not 2" one.smc two.smc

# Without a display: a short message naming what is missing and status 2,
# not Qt's abort (status 134); Qt's default platform and X11 alike. A
# display that is named but does not answer ends the same way.
no_display="^kestrow: cannot open the display \\(DISPLAY is not set\\)[^[:cntrl:]]*kestrow-cli[^[:cntrl:]]*[[:space:]]$"
check none 2 "" "$no_display"
check xcb 2 "" "$no_display"
check_env=(DISPLAY=:7391)
check none 2 "" "kestrow: cannot open the display ':7391'[[:space:]]$"
check_env=()

finish
