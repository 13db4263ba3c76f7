#!/usr/bin/env bash
# zumbrel's command line: --help and --version print and end the program
# (with no display at all), and what it does not know is refused with
# status 2 before any window opens; without a display it says so and ends
# with status 2.
#
#   zumbrel_options.sh <zumbrel> <version>
set -uo pipefail
app=$1 version=$2
source "$(dirname "${BASH_SOURCE[0]}")/../../../test_support/command_line_check.sh"

check none 0 "^Usage: zumbrel \[options\].*-v, --version" "" --help
check none 0 "^Usage: zumbrel \[options\]" "" -h
check none 0 "^zumbrel ${version//./\\.}[[:space:]]$" "" --version
check none 0 "^zumbrel ${version//./\\.}[[:space:]]$" "" -v
check offscreen 2 "" "zumbrel: Unknown option 'bogus'" --bogus
check offscreen 2 "" "zumbrel: Unexpected argument 'script.txt'" script.txt

# Without a display: a short message naming what is missing and status 2,
# not Qt's abort (status 134); Qt's default platform and X11 alike. A
# display that is named but does not answer ends the same way.
no_display="^zumbrel: cannot open the display \\(DISPLAY is not set\\)[^[:cntrl:]]*zumbrel-cli[^[:cntrl:]]*[[:space:]]$"
check none 2 "" "$no_display"
check xcb 2 "" "$no_display"
check_env=(DISPLAY=:7391)
check none 2 "" "zumbrel: cannot open the display ':7391'[[:space:]]$"
check_env=()

finish
