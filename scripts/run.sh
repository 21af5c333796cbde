#!/usr/bin/env bash
# Builds the program (installing what is missing) and starts it. Only the program is built,
# so the first start does not wait for the tests; scripts/test.sh builds them.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh --program-only
exec "${PANTILO_BUILD_DIR:-build}/app/pantilo" "$@"
