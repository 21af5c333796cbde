#!/usr/bin/env bash
# Splits the same pictures into the same grids with Pantilo's engine, ImageMagick, libvips
# and a libjpeg-turbo floor, and prints the median time and peak memory of each, with the
# ratios Pantilo ÷ peer. See bench/README.md.
#
# Environment: RUNS (runs per case, default 5), BIG_RUNS (runs for the 600 MP picture and
# the 839 MP PNG, default 3), SIZES (which pictures, default "12 96 600 839"; 839 is the
# flat PNG of 25200 x 33300 split 1 x 2 against `vips copy` of it to JPEG; 96 adds a row of
# 1024 x 1024 tiles overlapping by 32 px against `vips dzsave`), BUILD (build folder).
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/.." && pwd)
cache="$here/.cache"
build=${BUILD:-$root/build-bench}
runs=${RUNS:-5}
big_runs=${BIG_RUNS:-3}
sizes=${SIZES:-"12 96 600 839"}
mkdir -p "$cache"

install_missing() {
    local missing=()
    for package in "$@"; do
        dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "ok installed" \
            || missing+=("$package")
    done
    [ ${#missing[@]} -eq 0 ] && return
    echo "Installing ${missing[*]}" >&2
    local sudo=""
    [ "$(id -u)" -ne 0 ] && sudo=sudo
    $sudo apt-get install -y -q "${missing[@]}" >&2
}

build_programs() {
    install_missing imagemagick libvips-tools libvips-dev libimage-exiftool-perl time pkg-config \
        libisal-dev
    cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
    cmake --build "$build" -j2 --target bench_split bench_makeinput >&2
    if [ ! -x "$cache/vips_split" ] || [ "$here/peer_vips_split.c" -nt "$cache/vips_split" ]; then
        # shellcheck disable=SC2046
        cc -O2 -o "$cache/vips_split" "$here/peer_vips_split.c" $(pkg-config --cflags --libs vips)
    fi
}

# make_input <file> <width> <height>: a photograph-like picture with camera EXIF, cached.
make_input() {
    local file=$cache/$1
    [ -s "$file" ] && return
    echo "Making $1 (${2}x$3)" >&2
    "$build/bench/bench_makeinput" "$file.part.${1##*.}" "$2" "$3"
    exiftool -q -overwrite_original -Make=Benchcam -Model="Bench 1" \
        -DateTimeOriginal="2024:05:01 12:00:00" -Artist="Pantilo bench" -Orientation#=1 \
        "$file.part.${1##*.}" >&2
    mv "$file.part.${1##*.}" "$file"
}

# make_flat_png <file> <width> <height>: a valid non-interlaced PNG of one colour, cached.
make_flat_png() {
    local file=$cache/$1
    [ -s "$file" ] && return
    echo "Making $1 (${2}x$3, flat)" >&2
    "$build/bench/bench_makeinput" "$file.part.png" "$2" "$3" flat
    mv "$file.part.png" "$file"
}

input_for() {
    case $1 in
        12) echo "$cache/photo12.jpg" ;; 96) echo "$cache/photo96.jpg" ;;
        600) echo "$cache/photo600.jpg" ;; png) echo "$cache/photo12.png" ;;
    esac
}

# measure <count> <command...>: prints "median-seconds peak-MB" over count runs, or
# "failed"; every run writes into an emptied folder $out.
measure() {
    local count=$1; shift
    local times=() peak=0 run
    for ((run = 0; run < count; run++)); do
        rm -rf "$out" && mkdir -p "$out"
        sync
        if ! /usr/bin/time -f "%e %M" -o "$cache/time.txt" "$@" >/dev/null 2>"$cache/err.txt"; then
            echo "failed"
            sed -n 1,3p "$cache/err.txt" >&2
            return
        fi
        read -r seconds kilobytes <"$cache/time.txt"
        times+=("$seconds")
        ((kilobytes > peak)) && peak=$kilobytes
    done
    local median
    median=$(printf '%s\n' "${times[@]}" | sort -g | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}')
    echo "$median $((peak / 1024))"
}

ratio() { # ratio <pantilo> <peer>
    if [ "$1" = failed ] || [ "$2" = failed ] || [ -z "$2" ]; then echo "-"; return; fi
    awk -v a="${1%% *}" -v b="${2%% *}" 'BEGIN { if (b > 0) printf "%.2f", a / b; else print "-" }'
}

show() { [ "$1" = failed ] && echo "failed" || awk -v t="${1%% *}" -v m="${1##* }" 'BEGIN {printf "%.2f s / %d MB", t, m}'; }

run_case() { # run_case <size> <rows> <columns> <jpg|bmp>
    local size=$1 rows=$2 columns=$3 format=$4
    local input count=$runs
    input=$(input_for "$size")
    [ "$size" = 600 ] && count=$big_runs
    out=$cache/out
    local pantilo magick vips floor="-"
    pantilo=$(measure "$count" "$build/bench/bench_split" pantilo "$input" "$rows" "$columns" "$format" "$out")
    magick=$(measure "$count" convert "$input" -crop "${columns}x${rows}@" +repage +adjoin \
        -quality 85 "$out/im_%04d.$format")
    vips=$(measure "$count" env VIPS_CONCURRENCY=2 "$cache/vips_split" "$input" "$rows" "$columns" "$format" "$out")
    if [ "$format" = jpg ] && [ "$size" != png ]; then
        floor=$(measure "$count" "$build/bench/bench_split" floor "$input" "$rows" "$columns" "$out")
    fi
    printf '| %s | %dx%d %s | %s | %s | %s | %s | %s | %s | %s |\n' \
        "$(basename "$input")" "$rows" "$columns" "$format" "$(show "$pantilo")" \
        "$(show "$magick")" "$(show "$vips")" \
        "$([ "$floor" = - ] && echo - || show "$floor")" \
        "$(ratio "$pantilo" "$magick")" "$(ratio "$pantilo" "$vips")" \
        "$([ "$floor" = - ] && echo - || ratio "$pantilo" "$floor")"
}

# The tile row: Pantilo cuts the 96 MP picture into 1024 x 1024 px JPEG pieces overlapping by
# 32 px; libvips writes the same tiles with dzsave, its tile writer (one level, no pyramid).
run_tile_case() {
    local input=$cache/photo96.jpg
    out=$cache/out
    local pantilo vips
    pantilo=$(measure "$runs" "$build/bench/bench_split" tiles "$input" 1024x1024 32 jpg "$out")
    vips=$(measure "$runs" env VIPS_CONCURRENCY=2 vips dzsave "$input" "$out/dz" \
        --tile-size 1024 --overlap 32 --depth one --suffix ".jpg[Q=85]")
    printf '| %s | tiles 1024x1024 +32 jpg | %s | - | %s (dzsave) | - | - | %s | - |\n' \
        "$(basename "$input")" "$(show "$pantilo")" "$(show "$vips")" "$(ratio "$pantilo" "$vips")"
}

# The big PNG row: Pantilo splits it 1 x 2 to JPEG; libvips copies it whole to one JPEG
# (its own streaming path), the comparison the target is set against.
run_png_case() {
    local input=$cache/flat839.png
    out=$cache/out
    local pantilo vips
    pantilo=$(measure "$big_runs" "$build/bench/bench_split" pantilo "$input" 1 2 jpg "$out")
    vips=$(measure "$big_runs" env VIPS_CONCURRENCY=2 vips copy "$input" "$out/copy.jpg[Q=85]")
    printf '| %s | 1x2 jpg | %s | - | %s (copy) | - | - | %s | - |\n' "$(basename "$input")" \
        "$(show "$pantilo")" "$(show "$vips")" "$(ratio "$pantilo" "$vips")"
}

build_programs
make_input photo12.jpg 4000 3000
make_input photo12.png 4000 3000
for size in $sizes; do
    case $size in
        96) make_input photo96.jpg 12000 8000 ;;
        600) make_input photo600.jpg 30000 20000 ;;
        839) make_flat_png flat839.png 25200 33300 ;;
    esac
done

echo "Split only, median of $runs runs ($big_runs for 600 MP and 839 MP), peak memory over the runs."
echo "Machine: $(nproc) cores; libvips with VIPS_CONCURRENCY=2; the floor on one core; Pantilo decodes one strip ahead on a second thread while it encodes the pieces of the current strip."
echo
echo "| input | grid | Pantilo | ImageMagick | libvips | floor | ÷ IM | ÷ vips | ÷ floor |"
echo "|---|---|---|---|---|---|---|---|---|"
for size in $sizes png; do
    [ "$size" = png ] && [[ " $sizes " != *" 12 "* ]] && continue
    [ "$size" = 839 ] && continue # its own row below
    for format in jpg bmp; do
        [ "$size" = 600 ] && [ "$format" = bmp ] && [ -z "${BIG_BMP:-}" ] && continue
        for grid in "2 3" "10 10"; do
            # shellcheck disable=SC2086
            run_case "$size" $grid "$format"
        done
    done
done
[[ " $sizes " == *" 96 "* ]] && run_tile_case
[[ " $sizes " == *" 839 "* ]] && run_png_case
rm -rf "$cache/out"
