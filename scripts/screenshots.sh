#!/usr/bin/env bash
# Takes the README's pictures of both windows again, from the real programs
# in the end-to-end tests (Xvfb and openbox), and puts them in docs/images/.
# Builds the two windows and zumbrel-cli in build/ first; run setup.sh once
# before on a fresh machine.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
if [[ ! -f build/CMakeCache.txt ]]; then
    cmake --preset default
fi
cmake --build --preset default -j "$(nproc)" --target zumbrel zumbrel-cli kestrow
rm -f build/screenshots/zumbrel.png build/screenshots/kestrow.png
ctest --preset default -R '^(zumbrel|kestrow)_e2e$'
mkdir -p docs/images
for window in zumbrel kestrow; do
    [[ -s build/screenshots/$window.png ]] || { echo "no picture of $window was taken" >&2; exit 1; }
    cp "build/screenshots/$window.png" "docs/images/$window.png"
    echo "docs/images/$window.png"
done
