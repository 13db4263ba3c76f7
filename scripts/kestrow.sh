#!/usr/bin/env bash
# Sets up (installs what is missing, builds Kestrow alone in the Release tree
# build-release/) and starts Kestrow; `./scripts/kestrow.sh game.sfc` opens
# with that image loaded. ./scripts/test.sh builds everything.
exec "$(dirname "${BASH_SOURCE[0]}")/window.sh" kestrow name_editor/gui/kestrow "$@"
