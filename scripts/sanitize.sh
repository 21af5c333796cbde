#!/usr/bin/env bash
# Builds Pantilo and its tests with AddressSanitizer and UndefinedBehaviorSanitizer into
# build-asan (installing what the build needs) and runs every test there.
# A clean build takes about 20 minutes on two cores, the tests about a minute after it.
# Usage: scripts/sanitize.sh [extra ctest arguments]
set -euo pipefail
cd "$(dirname "$0")/.."
export PANTILO_BUILD_DIR=${PANTILO_ASAN_BUILD_DIR:-build-asan}
scripts/setup.sh -DPANTILO_SANITIZE=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo
# Qt's own libraries are not instrumented; what they keep until exit is not ours to free.
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0:abort_on_error=1:allocator_may_return_null=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
ctest --test-dir "$PANTILO_BUILD_DIR" --output-on-failure --timeout 1500 "$@"
