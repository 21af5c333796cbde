#!/usr/bin/env bash
# Slides from the 96 MP photograph (12000 x 8000) against ImageMagick's
# -resize WxH^ -gravity G -extent WxH (told to decode the JPEG reduced as far as the slides
# allow, -define jpeg:size, since its default limits refuse the whole 96 MP picture): time,
# processor time, peak memory and the mean difference of the two results (ImageMagick's MAE,
# in levels of 255). See bench/README.md.
#
#   bench/slides.sh [WxH per slide] [rows] [columns] [anchor]    (default 1920x1080 1 3 centre)
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/.." && pwd)
cache="$here/.cache"
build=${BUILD:-$root/build}
slide=${1:-1920x1080}
rows=${2:-1}
columns=${3:-3}
anchor=${4:-centre}
mkdir -p "$cache"
nice cmake --build "$build" -j2 --target bench_slides bench_makeinput >&2
input=$cache/photo96.jpg
[ -f "$input" ] || "$build/bench/bench_makeinput" "$input" 12000 8000
width=$(( ${slide%x*} * columns ))
height=$(( ${slide#*x} * rows ))
case $anchor in
    top) gravity=north ;; bottom) gravity=south ;; left) gravity=west ;; right) gravity=east ;;
    *) gravity=center ;;
esac
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
"$build/bench/bench_slides" "$input" "$slide" "$rows" "$columns" "$anchor" "$out/ours.png"
/usr/bin/time -f "ImageMagick: %e s (processor %U + %S s), peak %M KB" \
    convert -define jpeg:size="${width}x${height}" "$input" -resize "${width}x${height}^" \
    -gravity "$gravity" -extent "${width}x${height}" "$out/magick.png"
mae=$(compare -metric MAE "$out/ours.png" "$out/magick.png" null: 2>&1 | sed 's/ .*//') || true
echo "mean difference: $(awk -v m="$mae" 'BEGIN { printf "%.2f levels of 255", m / 257 }')"
