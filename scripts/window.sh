#!/usr/bin/env bash
# Shared by zumbrel.sh and kestrow.sh: installs the Debian packages that are
# missing, builds one window program (and only what it needs) in the Release
# tree build-release/, and starts it with the arguments given.
#
#   window.sh TARGET PATH-IN-BUILD-TREE [ARGUMENT...]
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
target="${1:?usage: window.sh TARGET PATH [ARGUMENT...]}"
program="${2:?usage: window.sh TARGET PATH [ARGUMENT...]}"
shift 2

"$root/scripts/setup.sh" --packages-only
cd "$root"
# A tree configured before is kept: the build configures it again by itself
# when a CMakeLists.txt changed.
if [[ ! -f build-release/CMakeCache.txt ]]; then
    cmake --preset release
fi
cmake --build --preset release -j "$(nproc)" --target "$target"
exec "$root/build-release/$program" "$@"
