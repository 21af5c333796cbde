#!/usr/bin/env bash
# A poster of a 24 MP photo on 3 x 3 A4 sheets made by Pantilo, beside ImageMagick cutting the
# photo into the same 3 x 3 parts as JPEG files of the PDF writer's quality (94), which is the
# work of a poster without its pages (Debian's ImageMagick is not allowed to write PDF): the
# median time and peak memory of each with the ratio Pantilo ÷ ImageMagick, and the sizes of
# the PDF, the nine JPEG files and the photo. Then the peak memory of a 96 MP JPEG and a 96 MP PNG on 3 x 3 A4.
# Environment: RUNS (default 5), BUILD (build folder, default build).
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/.." && pwd)
build=${BUILD:-$root/build}
runs=${RUNS:-5}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cmake --build "$build" -j2 --target bench_poster bench_makeinput >&2
"$build/bench/bench_makeinput" "$work/photo.jpg" 6000 4000

# measure <command...>: "seconds kilobytes" of one run
measure() {
    /usr/bin/time -f '%e %M' -o "$work/time" "$@" >/dev/null 2>&1
    cat "$work/time"
}

# median <column> of the lines on standard input
median() {
    sort -n -k"$1" | awk -v c="$1" '{ v[NR] = $c } END { print v[int((NR + 1) / 2)] }'
}

export QT_QPA_PLATFORM=offscreen
for ((run = 0; run < runs; ++run)); do
    measure "$build/bench/bench_poster" "$work/photo.jpg" "$work/pantilo.pdf" 3x3 A4
done >"$work/pantilo"
for ((run = 0; run < runs; ++run)); do
    measure convert "$work/photo.jpg" -crop 3x3@ +repage -quality 94 "$work/magick_%d.jpg"
done >"$work/magick"

p_time=$(median 1 <"$work/pantilo"); p_memory=$(median 2 <"$work/pantilo")
m_time=$(median 1 <"$work/magick"); m_memory=$(median 2 <"$work/magick")
megabytes() { awk -v b="$(cat "$@" | wc -c)" 'BEGIN { printf "%.1f", b / 1e6 }'; }
printf '%-12s %8s %10s %8s\n' "24 MP, 3x3" "time s" "peak MB" "file MB"
printf '%-12s %8s %10d %8s\n' Pantilo "$p_time" $((p_memory / 1024)) "$(megabytes "$work/pantilo.pdf")"
printf '%-12s %8s %10d %8s\n' ImageMagick "$m_time" $((m_memory / 1024)) "$(megabytes "$work"/magick_*.jpg)"
awk -v pt="$p_time" -v mt="$m_time" -v pm="$p_memory" -v mm="$m_memory" \
    'BEGIN { printf "ratio        %8.2f %10.2f\n", pt / mt, pm / mm }'
echo "photo: $(megabytes "$work/photo.jpg") MB"

"$build/bench/bench_makeinput" "$work/scan.jpg" 12000 8000
"$build/bench/bench_makeinput" "$work/scan.png" 12000 8000 flat
for scan in scan.jpg scan.png; do
    read -r seconds kilobytes < <(measure "$build/bench/bench_poster" "$work/$scan" "$work/scan.pdf" 3x3 A4)
    echo "96 MP $scan on 3 x 3 A4: $seconds s, peak $((kilobytes / 1024)) MB (the picture: 366 MB)"
done
