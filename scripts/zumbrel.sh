#!/usr/bin/env bash
# Sets up (installs what is missing, configures, builds) and starts Zumbrel.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/scripts/setup.sh"
exec "$root/build/compressor/gui/zumbrel" "$@"
