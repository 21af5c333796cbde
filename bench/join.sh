#!/usr/bin/env bash
# Joins the 1024 x 1024 px tiles of a 96 MP picture (12000 x 8000) with Pantilo's join and
# with libvips' arrayjoin, and prints the median time and peak memory of each with their
# ratio. See bench/README.md.
#
# Environment: RUNS (runs per case, default 5), BUILD (a configured build folder holding
# bench_join and bench_makeinput, default build), FORMATS (tile formats, default
# "png jpg lossless"; lossless: the JPEG's lossless tiles on its block lines, joined block for
# block into a JPEG file).
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/.." && pwd)
cache="$here/.cache"
build=${BUILD:-$root/build}
runs=${RUNS:-5}
formats=${FORMATS:-"png jpg lossless"}
mkdir -p "$cache"

command -v vips >/dev/null || apt-get install -y -q libvips-tools >&2
cmake --build "$build" -j2 --target bench_join bench_makeinput >&2
input=$cache/photo96.jpg
[ -s "$input" ] || "$build/bench/bench_makeinput" "$input" 12000 8000

# measure <command...>: "median-wall-seconds median-processor-seconds peak-MB" over the runs
# (processor time, user and system, tells more than wall time on a machine others share).
measure() {
    local walls=() cpus=() peak=0 run seconds kilobytes user system
    for ((run = 0; run < runs; run++)); do
        rm -f "$cache"/joined.*
        sync
        /usr/bin/time -f "%e %M %U %S" -o "$cache/time.txt" "$@" >/dev/null
        read -r seconds kilobytes user system <"$cache/time.txt"
        walls+=("$seconds")
        cpus+=("$(awk -v u="$user" -v s="$system" 'BEGIN {print u + s}')")
        ((kilobytes > peak)) && peak=$kilobytes
    done
    echo "$(median "${walls[@]}") $(median "${cpus[@]}") $((peak / 1024))"
}

median() { printf '%s\n' "$@" | sort -g | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }

show() { echo "$1" | awk '{printf "%.2f s (processor %.2f s) / %d MB", $1, $2, $3}'; }
ratio() { # wall and processor time ratios
    echo "$1 $2" | awk '{printf "%.2f (processor %.2f)", $1 / $4, $2 / $5}'
}

echo "Join of 1024 x 1024 tiles of a 12000 x 8000 picture, median of $runs runs, peak memory."
echo "Load average at the start: $(cut -d' ' -f1-3 /proc/loadavg); libvips with VIPS_CONCURRENCY=2."
echo "| tiles | result | Pantilo | libvips arrayjoin | ÷ vips |"
echo "|---|---|---|---|---|"
for format in $formats; do
    tiles=$cache/tiles-$format
    rm -rf "$tiles"
    if [ "$format" = lossless ]; then
        across=$("$build/bench/bench_join" cutblocks "$input" 1024 "$tiles")
        extension=jpg
    else
        across=$("$build/bench/bench_join" cut "$input" 1024 "$format" "$tiles")
        extension=$format
    fi
    # The tiles in the grid's order (their names count row by row), for arrayjoin.
    list=$(find "$tiles" -name "photo96_*.$extension" | sort | tr '\n' ' ')
    options="[compression=1]"
    [ "$extension" = jpg ] && options="[Q=90]"
    pantilo=$(measure "$build/bench/bench_join" join "$tiles/photo96.pieces.json" "$cache/joined.$extension")
    vips=$(measure env VIPS_CONCURRENCY=2 vips arrayjoin "$list" "$cache/joined.$extension$options" --across "$across")
    echo "| $format | $extension | $(show "$pantilo") | $(show "$vips") | $(ratio "$pantilo" "$vips") |"
    rm -rf "$tiles"
done
rm -f "$cache"/joined.* "$cache/time.txt"
