#!/usr/bin/env bash
# Builds Pantilo (installing what is missing) and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
ctest --test-dir "${PANTILO_BUILD_DIR:-build}" --output-on-failure --timeout 300
