#!/usr/bin/env bash
# Builds the decode-cut-write fuzz target (clang, libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer) into build-fuzz and runs it for a bounded time.
#
# Usage: tests/fuzz/run.sh [seconds, default 300]
# Every crash, leak, time-out or memory blow-up it finds is copied to
# tests/robustness/fixtures/, where the robustness tests replay it.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
seconds=${1:-300}
build=${PANTILO_FUZZ_BUILD_DIR:-$root/build-fuzz}

if ! command -v clang++ >/dev/null || ! compgen -G "/usr/lib/llvm-*/lib/clang/*/lib/linux/libclang_rt.fuzzer-x86_64.a" >/dev/null; then
    echo "Installing clang and its fuzzing runtime"
    sudo_cmd=()
    [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
    "${sudo_cmd[@]}" apt-get update -qq
    DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends \
        clang libclang-rt-dev
fi

cmake -S "$root/tests/fuzz" -B "$build" -G Ninja -DCMAKE_CXX_COMPILER=clang++ \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j2

mkdir -p "$build/corpus" "$build/seeds" "$build/artifacts"
QT_QPA_PLATFORM=offscreen "$build/make_seeds" "$build/seeds"

# A picture the machine could hold may still claim gigabytes; the target passes over those
# above 64 MB, and the limits here catch anything else that grows or stalls.
status=0
(cd "$build" && QT_QPA_PLATFORM=offscreen QT_LOGGING_RULES='*=false' ./fuzz_decodecutwrite \
    -max_total_time="$seconds" -timeout=20 -rss_limit_mb=4096 -max_len=65536 \
    -print_final_stats=1 -artifact_prefix="$build/artifacts/" \
    corpus seeds 2>&1 | tee "$build/fuzz.log" | grep -E "^#[0-9]+ +(INITED|DONE)|stat::|ERROR|SUMMARY|Test unit") \
    || status=$?

found=0
for artifact in "$build"/artifacts/*; do
    [ -e "$artifact" ] || continue
    cp "$artifact" "$root/tests/robustness/fixtures/fuzz-$(basename "$artifact")"
    found=$((found + 1))
done
echo "Fuzzed for ${seconds} s; findings copied to tests/robustness/fixtures: $found (log: $build/fuzz.log)"
exit $((found > 0 ? 1 : status))
