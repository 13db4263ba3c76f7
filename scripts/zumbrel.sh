#!/usr/bin/env bash
# Sets up (installs what is missing, builds Zumbrel alone in the Release tree
# build-release/) and starts Zumbrel. ./scripts/test.sh builds everything.
exec "$(dirname "${BASH_SOURCE[0]}")/window.sh" zumbrel compressor/gui/zumbrel "$@"
