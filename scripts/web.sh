#!/usr/bin/env bash
# Builds the browser edition into build-web/site/ and serves it at
# http://127.0.0.1:8080/. With --build-only it only builds.
#
# Steps: the Debian packages that are missing (emscripten, chromium, node
# and npm, ...); the npm packages of web/package-lock.json; a host build of
# the program that writes the phrase automata, which the cross build runs;
# yaml-cpp for the target, when its script is there; then the emscripten
# build of web/, which puts the modules and the static files in the site.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build_only=0
port="${ZK_WEB_PORT:-8080}"
for arg in "$@"; do
    case "$arg" in
    --build-only) build_only=1 ;;
    -h | --help)
        echo "usage: $0 [--build-only]"
        echo "Builds the site into build-web/site/ and serves it at http://127.0.0.1:$port/."
        exit 0
        ;;
    *) echo "usage: $0 [--build-only]" >&2; exit 2 ;;
    esac
done

"$root/scripts/setup.sh" --web --packages-only

out="$root/build-web"
launcher=()
if command -v ccache >/dev/null; then
    launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
fi
jobs="$(nproc)"

# The npm packages: the zip writer the site ships, and the test runner. No
# browser is downloaded: the tests use the system's Chromium.
if [ ! -d "$root/web/node_modules/fflate" ] ||
    [ "$root/web/package-lock.json" -nt "$root/web/node_modules/.package-lock.json" ]; then
    (cd "$root/web" && PLAYWRIGHT_SKIP_BROWSER_DOWNLOAD=1 npm ci --no-audit --no-fund)
fi

# The automaton writer runs on this machine during the cross build.
# Its programs go to one known folder, wherever the sources keep it.
cmake -S "$root" -B "$out/host" -G Ninja -DCMAKE_BUILD_TYPE=Release -DZK_BUILD_GUI=OFF \
    -DZK_BUILD_BENCHMARKS=OFF -DBUILD_TESTING=OFF -DCMAKE_RUNTIME_OUTPUT_DIRECTORY="$out/host/bin" \
    "${launcher[@]}" >/dev/null
cmake --build "$out/host" -j "$jobs" --target zumbrel_automaton_writer
writer="$out/host/bin/zumbrel_automaton_writer"

if [ -x "$root/scripts/build-yaml-cpp-wasm.sh" ]; then
    "$root/scripts/build-yaml-cpp-wasm.sh"
fi

# emscripten's JavaScript tools need Debian's node modules (acorn), which a
# node not from Debian does not look for by itself.
export NODE_PATH="/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}"
emcmake cmake -S "$root/web" -B "$out/wasm" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DZUMBREL_AUTOMATON_WRITER="$writer" -DZK_SITE_DIR="$out/site" "${launcher[@]}" >/dev/null
cmake --build "$out/wasm" -j "$jobs"
echo "The site is in $out/site/"

if ((build_only)); then
    exit 0
fi
echo "Serving it at http://127.0.0.1:$port/ (Ctrl+C stops)"
exec python3 -m http.server --bind 127.0.0.1 "$port" -d "$out/site"
