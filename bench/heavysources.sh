#!/usr/bin/env bash
# Sources that cost the metadata tool far more than their tags are worth, split 2 × 2 by the
# command line with metadata, under /usr/bin/time -v: wall time, the run's peak memory (the
# tool's processes included) and whether the source's artist arrived in the pieces.
# - a 97 KB PNG of 64 × 48 px whose zTXt chunk inflates to 100 MB;
# - a 3.6 MB TIFF of 20,000 pages of 8 × 8 px (ExifTool alone: 22 s to read it).
#
#   bench/heavysources.sh
#
# Needs a build in $BUILD (build/ by default), python3, exiftool and /usr/bin/time.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${BUILD:-build}
cache=bench/.cache/heavysources
mkdir -p "$cache"
[ -s "$cache/ztxt.png" ] && [ -s "$cache/pages.tif" ] || python3 - "$cache" <<'PY'
import struct, sys, zlib
folder = sys.argv[1]
def chunk(kind, data):
    return struct.pack('>I', len(data)) + kind + data + struct.pack('>I', zlib.crc32(kind + data))
w, h = 64, 48
rows = b''.join(b'\0' + bytes((x * 4 + y) & 255 for x in range(w * 3)) for y in range(h))
png = b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', w, h, 8, 2, 0, 0, 0))
png += chunk(b'tEXt', b'Artist\0Ana Pantilo')
png += chunk(b'zTXt', b'Comment\0\0' + zlib.compress(b'a' * (100 << 20), 9))
png += chunk(b'IDAT', zlib.compress(rows)) + chunk(b'IEND', b'')
open(folder + '/ztxt.png', 'wb').write(png)
tiff = bytearray(b'II*\0' + struct.pack('<I', 8))
pages = 20000
for page in range(pages):
    entries = [(256, 3, 1, 8), (257, 3, 1, 8), (258, 3, 1, 8), (259, 3, 1, 1), (262, 3, 1, 1),
               (273, 4, 1, 0), (277, 3, 1, 1), (278, 3, 1, 8), (279, 4, 1, 64)]
    if page == 0:
        entries.append((315, 2, 4, int.from_bytes(b'Ana\0', 'little')))
    data = len(tiff) + 2 + 12 * len(entries) + 4
    ifd = struct.pack('<H', len(entries))
    for tag, kind, count, value in entries:
        value = data if tag == 273 else value
        ifd += struct.pack('<HHIHH' if kind == 3 else '<HHII', tag, kind, count, value,
                           *([0] if kind == 3 else []))
    ifd += struct.pack('<I', 0 if page == pages - 1 else data + 64)
    tiff += ifd + bytes(64)
open(folder + '/pages.tif', 'wb').write(tiff)
PY

echo "| source | wall | peak | artist in the pieces |"
echo "|---|---|---|---|"
for source in ztxt.png pages.tif; do
    out=$(mktemp -d)
    /usr/bin/time -v "$build/app/pantilo" --split -r 2 -c 2 -o "$out" "$cache/$source" \
        2> "$out.time" > /dev/null || true
    wall=$(awk -F': ' '/Elapsed \(wall clock\)/ { print $2 }' "$out.time")
    peak=$(awk '/Maximum resident set size/ { printf "%.0f MB", $6 / 1024 }' "$out.time")
    artists=$(exiftool -q -s3 -Artist "$out"/* | grep -c . || true)
    rm -rf "$out" "$out.time"
    echo "| $source | $wall | $peak | $artists of 4 |"
done
