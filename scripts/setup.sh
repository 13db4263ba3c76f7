#!/usr/bin/env bash
# Installs the Debian packages that are missing, then configures and builds
# the programs and their tests in build/ (RelWithDebInfo). With --sanitize a
# second tree in build-asan/ uses AddressSanitizer and
# UndefinedBehaviorSanitizer; with --release a third tree in build-release/ is
# an optimised Release build, the kind a package is made from. Every tree
# treats compiler warnings as errors. With --packages-only it installs the
# packages and builds nothing (zumbrel.sh and kestrow.sh then build their
# one program).
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
sanitize=0
release=0
packages_only=0
for arg in "$@"; do
    case "$arg" in
    --sanitize) sanitize=1 ;;
    --release) release=1 ;;
    --packages-only) packages_only=1 ;;
    *) echo "usage: $0 [--sanitize] [--release] | $0 --packages-only" >&2; exit 2 ;;
    esac
done
if ((packages_only && (sanitize || release))); then
    echo "$0: --packages-only builds no tree; it takes no other option" >&2
    exit 2
fi

packages=(
    build-essential cmake ninja-build pkg-config clang-format
    qt6-base-dev qt6-multimedia-dev qt6-qpa-plugins libgl-dev
    libgtest-dev libgmock-dev libbenchmark-dev nlohmann-json3-dev libutfcpp-dev libcli11-dev
    gstreamer1.0-plugins-base gstreamer1.0-plugins-good
    fonts-liberation xvfb xauth openbox xdotool xclip python3
    libyaml-cpp-dev python3-yaml python3-gi
    help2man imagemagick file dpkg-dev desktop-file-utils appstream lintian
)
missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
        missing+=("$p")
    fi
done
if ((${#missing[@]})); then
    echo "Installing: ${missing[*]}"
    sudo=()
    if [ "$(id -u)" -ne 0 ]; then sudo=(sudo); fi
    "${sudo[@]}" apt-get update -qq
    "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive \
        apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

if ((packages_only)); then
    exit 0
fi

# The three trees are the presets of CMakePresets.json: default (build/),
# asan (build-asan/) and release (build-release/).
jobs="$(nproc)"
configure_and_build() { # preset
    (cd "$root" && cmake --preset "$1" && cmake --build --preset "$1" -j "$jobs")
}
configure_and_build default
if ((sanitize)); then
    configure_and_build asan
fi
if ((release)); then
    configure_and_build release
fi
