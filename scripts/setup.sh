#!/usr/bin/env bash
# Installs what the build needs (only what is missing) and builds Pantilo into build/.
# Usage: scripts/setup.sh [--program-only] [extra cmake arguments]
#   --program-only  builds the program alone (no tests, benchmarks or manual page), and
#                   installs only what that needs: the quick way to a first start.
set -euo pipefail
cd "$(dirname "$0")/.."

program_only=false
if [ "${1:-}" = --program-only ]; then
    program_only=true
    shift
fi

packages=(g++ cmake ninja-build qt6-base-dev qt6-image-formats-plugins libjpeg62-turbo-dev libpng-dev libtiff-dev libisal-dev libheif-dev pkg-config
          libimage-exiftool-perl fonts-liberation)
# The checks: the package build and its lint, the virtual display, the format check, the
# reference crop that the lossless pieces are compared with, and the posters' PDF checks
# (rendering, text and structure), and the HEIC encoder that makes a phone's picture.
$program_only || packages+=(dpkg-dev lintian xvfb xauth clang-format libjpeg-turbo-progs poppler-utils qpdf
                            libheif-examples)
missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
    echo "Installing: ${missing[*]}"
    sudo_cmd=()
    [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
    "${sudo_cmd[@]}" apt-get update -qq
    DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends \
        "${missing[@]}"
fi

build_dir=${PANTILO_BUILD_DIR:-build}
cmake -S . -B "$build_dir" -G Ninja "$@"
if $program_only; then
    cmake --build "$build_dir" --parallel "$(nproc)" --target pantilo
else
    cmake --build "$build_dir" --parallel "$(nproc)"
fi
