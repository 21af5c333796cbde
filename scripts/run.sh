#!/usr/bin/env bash
# Builds Pantilo (installing what is missing) and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
exec "${PANTILO_BUILD_DIR:-build}/app/pantilo" "$@"
