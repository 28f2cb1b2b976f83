#!/usr/bin/env bash
# Set-up shared by every entry point: installs the Debian packages the build needs (only the
# missing ones), fetches the fonts and configures + builds the given targets.
#
#   source scripts/setup.sh; varenne_setup [ninja targets...]
#
# SPDX-License-Identifier: GPL-3.0-or-later
set -euo pipefail

VARENNE_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
VARENNE_BUILD="${VARENNE_BUILD:-$VARENNE_ROOT/build}"
VARENNE_FONTS="${VARENNE_FONTS:-$VARENNE_ROOT/build-deps/fonts}"

# ccache hits across clones and build folders, debug builds included.
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$VARENNE_ROOT}"
export CCACHE_NOHASHDIR="${CCACHE_NOHASHDIR:-true}"

varenne_packages=(
    build-essential cmake ninja-build ccache pkg-config git
    juce-modules-source
    libgtest-dev libbenchmark-dev
    clang-19 libclang-rt-19-dev
    fonts-jetbrains-mono woff2
    xvfb xauth
    dpkg-dev lintian
    openbox xdotool imagemagick
    libasound2-dev libjack-jackd2-dev jackd2
)

varenne_install_packages() {
    local missing=()
    for p in "${varenne_packages[@]}"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
    done
    # npm fetches the fonts. A machine may already have it from another Node.js package
    # (whose nodejs then conflicts with Debian's npm): only a missing npm is installed.
    command -v npm >/dev/null 2>&1 || missing+=(nodejs npm)
    if ((${#missing[@]})); then
        echo "== installing: ${missing[*]}"
        local sudo=""
        [ "$(id -u)" -eq 0 ] || sudo="sudo"
        $sudo apt-get update -qq
        DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q --no-install-recommends "${missing[@]}"
    fi
}

varenne_configure() {
    if [ -x "$VARENNE_ROOT/scripts/fetch-fonts.sh" ] || [ -f "$VARENNE_ROOT/scripts/fetch-fonts.sh" ]; then
        bash "$VARENNE_ROOT/scripts/fetch-fonts.sh" "$VARENNE_FONTS"
    fi
    cmake -S "$VARENNE_ROOT" -B "$VARENNE_BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release \
        -DVARENNE_FONT_DIR="$VARENNE_FONTS" >/dev/null
}

varenne_build() {
    ninja -C "$VARENNE_BUILD" -j"$(nproc)" "$@"
}

varenne_setup() {
    varenne_install_packages
    varenne_configure
    varenne_build "$@"
}
