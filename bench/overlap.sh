#!/usr/bin/env bash
# What overlapping tiles cost: a 16000 × 6000 JPEG (made once, bench/.cache/overlap) cut by the
# command line into 2000 × 2000 tiles with each overlap given, without metadata, under
# /usr/bin/time -v: wall time and the run's peak memory ("Maximum resident set size").
#
#   bench/overlap.sh                 # overlaps 0 500 1500
#   OVERLAPS="0 250" bench/overlap.sh
#
# Needs a build with the benchmarks in $BUILD (build/ by default) and /usr/bin/time.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${BUILD:-build}
cache=bench/.cache/overlap
input=$cache/wide-16000x6000.jpg
mkdir -p "$cache"
[ -s "$input" ] || "$build/bench/bench_guard" make jpeg "$input" 16000 6000

echo "| overlap | wall | peak |"
echo "|---|---|---|"
for overlap in ${OVERLAPS:-0 500 1500}; do
    out=$(mktemp -d)
    /usr/bin/time -v "$build/app/pantilo" --split --no-metadata --tile 2000x2000 \
        --overlap "$overlap" -o "$out" "$input" 2> "$out.time" > /dev/null
    wall=$(awk -F': ' '/Elapsed \(wall clock\)/ { print $2 }' "$out.time")
    peak=$(awk '/Maximum resident set size/ { printf "%.0f MB", $6 / 1024 }' "$out.time")
    rm -rf "$out" "$out.time"
    echo "| $overlap | $wall | $peak |"
done
