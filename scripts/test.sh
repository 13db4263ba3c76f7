#!/usr/bin/env bash
# Sets up the three build trees and runs every test in each: the ordinary
# build, the same tests under AddressSanitizer and UndefinedBehaviorSanitizer,
# and an optimised Release build.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/scripts/setup.sh" --sanitize --release

status=0
echo "== Tests (RelWithDebInfo)"
(cd "$root" && ctest --preset default -j 2) || status=1
echo "== Tests (AddressSanitizer + UndefinedBehaviorSanitizer)"
(cd "$root" && ctest --preset asan -j 2) || status=1
echo "== Tests (Release)"
(cd "$root" && ctest --preset release -j 2) || status=1
exit "$status"
