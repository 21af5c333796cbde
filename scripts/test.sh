#!/usr/bin/env bash
# Builds Pantilo (installing what is missing), runs every test, then checks that every C++
# source is formatted as .clang-format says.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
ctest --test-dir "${PANTILO_BUILD_DIR:-build}" --output-on-failure --timeout 300
scripts/check-format.sh
