#!/usr/bin/env bash
# zumbrel's command line: --help and --version print and end the program
# (with no display at all), and what it does not know is refused with
# status 2 before any window opens.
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

finish
