#!/usr/bin/env bash
# Sets up the three build trees and runs every test in each: the ordinary
# build, the same tests under AddressSanitizer and UndefinedBehaviorSanitizer,
# and an optimised Release build; then the browser edition is built and its
# pages are tested in the system's Chromium against the native programs.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/scripts/setup.sh" --sanitize --release --web

status=0
echo "== Tests (RelWithDebInfo)"
(cd "$root" && ctest --preset default -j 2) || status=1
echo "== Tests (AddressSanitizer + UndefinedBehaviorSanitizer)"
(cd "$root" && ctest --preset asan -j 2) || status=1
echo "== Tests (Release)"
(cd "$root" && ctest --preset release -j 2) || status=1
echo "== Browser tests (Chromium, against the programs in build/)"
# Playwright 1.66 runs on node 20 or newer; Debian 12's own node is 18.
if ! node -e 'process.exit(Number(process.versions.node.split(".")[0]) >= 20 ? 0 : 1)'; then
    echo "the browser tests need node 20 or newer, this is node $(node --version)" >&2
    status=1
elif ! (cd "$root/web" && PLAYWRIGHT_SKIP_BROWSER_DOWNLOAD=1 npm ci --no-audit --no-fund &&
    "$root/scripts/web.sh" --build-only &&
    ZK_NATIVE_BUILD="$root/build" npx playwright test); then
    status=1
fi
exit "$status"
