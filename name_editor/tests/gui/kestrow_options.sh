#!/usr/bin/env bash
# kestrow's command line: --help and --version print and end the program
# (with no display at all), and what it does not know, or a second file, is refused with
# status 2 before any window opens.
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

finish
