#!/usr/bin/env bash
# Sets up both build trees and runs every test: first the ordinary build,
# then the same tests under AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/scripts/setup.sh" --sanitize

status=0
echo "== Tests (RelWithDebInfo)"
ctest --test-dir "$root/build" --output-on-failure -j 2 || status=1
echo "== Tests (AddressSanitizer + UndefinedBehaviorSanitizer)"
ctest --test-dir "$root/build-asan" --output-on-failure -j 2 || status=1
exit "$status"
