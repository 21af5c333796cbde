#!/usr/bin/env bash
# Lossless JPEG pieces against the program's re-encoding path, a shell loop of jpegtran -crop
# (one process per piece) and a shell loop of vips crop (one process per piece, re-encoding
# at quality 85): median time and peak memory of each, with the ratios lossless ÷ peer.
# See bench/README.md.
#
# Environment: RUNS (runs per case, default 5), PEER_RUNS (runs of the one-process-a-piece
# loops, default 1: they take 20 to 100 times as long), BUILD (build folder with
# bench_lossless, bench_split and bench_makeinput; default build/).
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/.." && pwd)
cache="$here/.cache"
build=${BUILD:-$root/build}
runs=${RUNS:-5}
peer_runs=${PEER_RUNS:-1}
mkdir -p "$cache"

# make_input <file> <width> <height>: a photograph-like picture with camera EXIF, cached.
make_input() {
    local file=$cache/$1
    [ -s "$file" ] && return
    echo "Making $1 (${2}x$3)" >&2
    "$build/bench/bench_makeinput" "$file.part.jpg" "$2" "$3"
    exiftool -q -overwrite_original -Make=Benchcam -Model="Bench 1" -Orientation#=1 \
        "$file.part.jpg" >&2
    mv "$file.part.jpg" "$file"
}

# measure <count> <command...>: "median-seconds median-cpu-seconds peak-MB" over count runs
# (processor time: user and system, all threads), or "failed"; every run writes into an
# emptied folder $out.
measure() {
    local count=$1; shift
    local times=() cpus=() peak=0 run
    for ((run = 0; run < count; run++)); do
        rm -rf "$out" && mkdir -p "$out"
        sync
        if ! /usr/bin/time -f "%e %U %S %M" -o "$cache/time.txt" "$@" >/dev/null 2>"$cache/err.txt"; then
            echo "failed"
            sed -n 1,3p "$cache/err.txt" >&2
            return
        fi
        read -r seconds user system kilobytes <"$cache/time.txt"
        times+=("$seconds")
        cpus+=("$(awk -v u="$user" -v s="$system" 'BEGIN {print u + s}')")
        ((kilobytes > peak)) && peak=$kilobytes
    done
    local median cpu
    median=$(printf '%s\n' "${times[@]}" | sort -g | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}')
    cpu=$(printf '%s\n' "${cpus[@]}" | sort -g | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}')
    echo "$median $cpu $((peak / 1024))"
}

ratio() { # ratio <lossless> <peer> <field: 1 wall, 2 processor>
    if [ "$1" = failed ] || [ "$2" = failed ]; then echo "-"; return; fi
    awk -v a="$1" -v b="$2" -v f="$3" 'BEGIN { split(a, x, " "); split(b, y, " ");
        if (y[f] > 0) printf "%.2f", x[f] / y[f]; else print "-" }'
}

show() {
    [ "$1" = failed ] && { echo "failed"; return; }
    awk -v r="$1" 'BEGIN { split(r, x, " "); printf "%.2f s (%.2f s CPU) / %d MB", x[1], x[2], x[3] }'
}

# The peers cut the very rectangles of the lossless pieces, one process a piece.
jpegtran_loop() { # <input> <rects file> <folder>
    local i=0 rect
    while read -r rect; do
        i=$((i + 1))
        jpegtran -copy none -crop "$rect" -outfile "$3/t_$i.jpg" "$1"
    done <"$2"
}

vips_loop() { # <input> <rects file> <folder>
    local i=0 w h x y
    while IFS='x+' read -r w h x y; do
        i=$((i + 1))
        vips crop "$1" "$3/v_$i.jpg[Q=85]" "$x" "$y" "$w" "$h"
    done <"$2"
}
export -f jpegtran_loop vips_loop

run_case() { # run_case <input> <rows> <columns>
    local input=$1 rows=$2 columns=$3 rects=$cache/rects.txt
    out=$cache/out
    "$build/bench/bench_lossless" rects "$input" "$rows" "$columns" >"$rects"
    local lossless reencoded jpegtran vips="failed"
    lossless=$(measure "$runs" "$build/bench/bench_lossless" cut "$input" "$rows" "$columns" "$out")
    reencoded=$(measure "$runs" "$build/bench/bench_split" pantilo "$input" "$rows" "$columns" jpg "$out")
    jpegtran=$(measure "$peer_runs" bash -c 'jpegtran_loop "$@"' _ "$input" "$rects" "$out")
    command -v vips >/dev/null \
        && vips=$(measure "$peer_runs" bash -c 'vips_loop "$@"' _ "$input" "$rects" "$out")
    printf '| %s | %dx%d | %s | %s | %s | %s | %s / %s | %s | %s |\n' "$(basename "$input")" \
        "$rows" "$columns" "$(show "$lossless")" "$(show "$reencoded")" "$(show "$jpegtran")" \
        "$(show "$vips")" "$(ratio "$lossless" "$reencoded" 1)" \
        "$(ratio "$lossless" "$reencoded" 2)" "$(ratio "$lossless" "$jpegtran" 1)" \
        "$(ratio "$lossless" "$vips" 1)"
}

make_input photo12.jpg 4000 3000
make_input photo96.jpg 12000 8000
echo "Median of $runs runs ($peer_runs for the loops), peak memory over the runs; the loops one process a piece."
echo
echo "| input | grid | lossless | re-encoding | jpegtran -crop loop | vips crop loop | ÷ re-enc (wall / CPU) | ÷ jpegtran | ÷ vips |"
echo "|---|---|---|---|---|---|---|---|---|"
run_case "$cache/photo12.jpg" 10 10
run_case "$cache/photo96.jpg" 2 3
rm -rf "$cache/out"
