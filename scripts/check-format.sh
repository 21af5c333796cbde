#!/usr/bin/env bash
# Fails when a C++ source of the project is not formatted as .clang-format says; prints
# what differs. Reformat with: git ls-files '*.cpp' '*.h' '*.c' | xargs clang-format -i
set -euo pipefail
cd "$(dirname "$0")/.."
git ls-files -z '*.cpp' '*.h' '*.c' | xargs -0 clang-format --dry-run -Werror
echo "Formatting: every C++ source follows .clang-format."
