#!/usr/bin/env bash
# Sets up the three build trees and runs every test in each: the ordinary
# build, the same tests under AddressSanitizer and UndefinedBehaviorSanitizer,
# and an optimised Release build.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/scripts/setup.sh" --sanitize --release

status=0
echo "== Tests (RelWithDebInfo)"
ctest --test-dir "$root/build" --output-on-failure -j 2 || status=1
echo "== Tests (AddressSanitizer + UndefinedBehaviorSanitizer)"
ctest --test-dir "$root/build-asan" --output-on-failure -j 2 || status=1
echo "== Tests (Release)"
ctest --test-dir "$root/build-release" --output-on-failure -j 2 || status=1
exit "$status"
