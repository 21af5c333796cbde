#!/usr/bin/env bash
# The size guard's estimate of a split's peak memory beside the peak measured, format by
# format: each picture is made once (bench/.cache/guard), the guard's count for the path the
# cutter takes is printed by bench_guard, and bench_split splits it into JPEG pieces under
# /usr/bin/time -v, whose "Maximum resident set size" is the peak.
#
#   bench/guard.sh                  # every format, 8000 × 6000 (GIF 4000 × 3000), 2 × 3
#   FORMATS="tiff webp" bench/guard.sh
#
# Needs a build with the benchmarks in $BUILD (build/ by default), /usr/bin/time, and
# ImageMagick's convert for the GIF input.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${BUILD:-build}
cache=bench/.cache/guard
formats=${FORMATS:-"jpeg progressive png interlaced bmp tiff tiffcmyk webp gif"}
width=${WIDTH:-8000}
height=${HEIGHT:-6000}
rows=${ROWS:-2}
columns=${COLUMNS:-3}
mkdir -p "$cache"

extension() {
    case $1 in
    jpeg | progressive) echo jpg ;;
    interlaced) echo png ;;
    tiff | tiffcmyk) echo tif ;;
    *) echo "$1" ;;
    esac
}

input_for() { # input_for <format>: makes the picture once, prints its path
    local format=$1 w=$width h=$height
    [ "$format" = gif ] && w=$((width / 2)) h=$((height / 2))
    local path="$cache/$format-${w}x$h.$(extension "$format")"
    if [ ! -s "$path" ]; then
        if [ "$format" = gif ]; then
            "$build/bench/bench_guard" make png "$cache/gif-source.png" "$w" "$h"
            convert "$cache/gif-source.png" "$path"
        else
            "$build/bench/bench_guard" make "$format" "$path" "$w" "$h"
        fi
    fi
    echo "$path"
}

mb() { awk -v b="$1" 'BEGIN { printf "%.1f", b / 1048576 }'; }

echo "| format | picture | path | estimate | measured | error |"
echo "|---|---|---|---|---|---|"
for format in $formats; do
    input=$(input_for "$format")
    read -r estimate path < <("$build/bench/bench_guard" estimate "$input" "$rows" "$columns")
    out=$(mktemp -d)
    /usr/bin/time -v "$build/bench/bench_split" pantilo "$input" "$rows" "$columns" jpg "$out" \
        2> "$out.time" > /dev/null
    peak=$(($(awk '/Maximum resident set size/ { print $6 }' "$out.time") * 1024))
    rm -rf "$out" "$out.time"
    error=$(awk -v e="$estimate" -v m="$peak" 'BEGIN { printf "%+.1f %%", (e - m) * 100 / m }')
    size=$(identify -format "%w × %h" "$input" 2> /dev/null || echo "?")
    echo "| $format | $size | $path | $(mb "$estimate") MB | $(mb "$peak") MB | $error |"
done
