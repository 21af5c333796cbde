#!/usr/bin/env bash
# Times one split in the real window, as a user runs it: the program is started on a
# virtual display with the picture in its list and the grid, folder and format stored as
# options; "Start Splitting" is clicked, and the time runs until the box that ends the run
# appears. Prints that time and the program's peak memory (the window's own included).
#
#   bench/window.sh INPUT ROWS COLUMNS [jpg|bmp]      e.g. bench/window.sh photo96.jpg 2 3
#
# Needs xvfb-run and xdotool (installed when missing); builds into build-bench/ (or $BUILD).
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/.." && pwd)
build=${BUILD:-$root/build-bench}
input=$(realpath "$1")
rows=$2
columns=$3
format=${4:-jpg}

for package in xvfb xdotool; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "ok installed" \
        || apt-get install -y -q "$package" >&2
done
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j2 --target pantilo >&2

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/home/.config/Vendrik" "$work/out"
bmp=0
[ "$format" = bmp ] && bmp=1
cat > "$work/home/.config/Vendrik/Vendrik.conf" <<CONF
[Pantilo%20Software]
txtRows=$rows
txtCols=$columns
Text3=$work/out
Text4=85
Option1=$bmp
Option2=$((1 - bmp))
Snapshot=none
CONF

# Runs on the virtual display: start, click, wait for the box, report.
cat > "$work/drive.sh" <<'DRIVE'
#!/usr/bin/env bash
set -euo pipefail
program=$1 input=$2
"$program" "$input" &
pid=$!
window=$(xdotool search --sync --onlyvisible --pid "$pid" | head -1)
sleep 1 # the window settles, the list is filled
eval "$(xdotool getwindowgeometry --shell "$window")"
# "Start Splitting" spans the window's width 27 pixels high, 405 pixels from its top.
xdotool mousemove --sync $((X + 268)) $((Y + 418))
start=$(date +%s.%N)
xdotool click 1
while [ "$(xdotool search --onlyvisible --pid "$pid" | wc -l)" -lt 2 ]; do sleep 0.05; done
end=$(date +%s.%N)
peak=$(awk '/VmHWM/ { print $2 }' "/proc/$pid/status")
kill "$pid"
echo "$start $end $peak"
DRIVE
chmod +x "$work/drive.sh"
read -r start end peak < <(HOME=$work/home xvfb-run -a -s "-screen 0 1280x1024x24" \
    "$work/drive.sh" "$build/app/pantilo" "$input")
pieces=$(find "$work/out" -type f | wc -l)
awk -v s="$start" -v e="$end" -v p="$peak" -v n="$pieces" \
    'BEGIN { printf "click to the closing box: %.2f s; peak %d MB; %d pieces\n", e - s, p / 1024, n }'
