#!/usr/bin/env bash
# Regenerates the installation data in this folder: the example photographs in Samples/,
# the hand pointer HAND-M.CUR, the drag pointer drag.ico and the icon pantilo.png.
# Every picture is drawn here from scratch; the results are committed, so a build needs
# neither tool. Needs ImageMagick 6 (convert) and exiftool.
set -euo pipefail
cd "$(dirname "$0")"

# convert, with the output (the last argument) written as a PNG without time stamps.
png_out() { convert "${@:1:$#-1}" -depth 8 -strip -define png:exclude-chunks=date,time "${@: -1}"; }

# ---------------------------------------------------------------- example photographs
harbour() {
    local out=Samples/harbour-at-dusk.jpg
    convert -size 1200x480 gradient:'#23275e'-'#f29a5b' \
        \( -size 1200x320 gradient:'#2b3d6b'-'#0b1530' \) -append \
        -fill '#ffd98a' -draw 'circle 820,430 820,385' \
        -fill '#f7b36b' -draw 'rectangle 770,482 870,488' -draw 'rectangle 790,500 850,504' \
        -draw 'rectangle 805,520 835,523' \
        -fill '#141a33' -draw 'polygon 0,480 0,400 140,360 300,420 420,390 560,480' \
        -fill '#10142a' -draw 'polygon 200,640 420,640 390,680 230,680' \
        -draw 'line 300,640 300,520' -draw 'polygon 302,525 302,630 380,630' \
        -seed 11 -attenuate 0.25 +noise Gaussian -blur 0x0.6 \
        -sampling-factor 4:2:0 -quality 80 -strip "$out"
}

meadow() {
    local out=Samples/alpine-meadow.jpg
    convert -size 900x1200 gradient:'#5d9ce6'-'#d7ecff' \
        -fill '#8a94a6' -draw 'polygon 0,700 180,380 330,560 480,300 700,620 900,420 900,760 0,760' \
        -fill '#f4f7fb' -draw 'polygon 150,430 180,380 215,440 195,425' \
        -draw 'polygon 440,360 480,300 525,370 480,345' \
        -draw 'polygon 860,450 900,420 900,470' \
        \( -size 900x520 -seed 7 plasma:'#3f8f2f'-'#9ccc4a' -blur 0x2 \) \
        -geometry +0+680 -composite \
        -fill white -draw 'ellipse 200,160 110,36 0,360' -draw 'ellipse 290,140 90,44 0,360' \
        -draw 'ellipse 650,230 130,40 0,360' \
        -fill '#ffd23f' -draw 'circle 120,900 120,908' -draw 'circle 300,1010 300,1019' \
        -draw 'circle 610,950 610,957' -draw 'circle 760,1100 760,1110' \
        -fill '#e84a5f' -draw 'circle 220,1080 220,1089' -draw 'circle 470,880 470,886' \
        -draw 'circle 820,930 820,937' \
        -sampling-factor 4:2:0 -quality 82 -strip "$out"
}

tiles() {
    local out=Samples/garden-tiles.png
    png_out -size 16x12 -seed 3 plasma:'#e86a33'-'#2a9d8f' -filter point -resize 640x480 \
        -stroke '#f4efe6' -strokewidth 4 \
        -draw 'path "M 40,0 L 40,480 M 80,0 L 80,480 M 120,0 L 120,480 M 160,0 L 160,480 M 200,0 L 200,480 M 240,0 L 240,480 M 280,0 L 280,480 M 320,0 L 320,480 M 360,0 L 360,480 M 400,0 L 400,480 M 440,0 L 440,480 M 480,0 L 480,480 M 520,0 L 520,480 M 560,0 L 560,480 M 600,0 L 600,480"' \
        -draw 'path "M 0,40 L 640,40 M 0,80 L 640,80 M 0,120 L 640,120 M 0,160 L 640,160 M 0,200 L 640,200 M 0,240 L 640,240 M 0,280 L 640,280 M 0,320 L 640,320 M 0,360 L 640,360 M 0,400 L 640,400 M 0,440 L 640,440"' \
        "$out"
}

night() {
    local out=Samples/night-lanterns.png
    png_out -size 800x600 gradient:'#050b1f'-'#1b2a4a' \
        -fill '#fff6d5' -draw 'point 80,60' -draw 'point 210,40' -draw 'point 330,120' \
        -draw 'point 470,70' -draw 'point 560,150' -draw 'point 690,50' -draw 'point 760,130' \
        -draw 'circle 640,110 640,86' \
        -fill '#0a0f1c' -draw 'rectangle 0,430 800,600' -draw 'polygon 60,430 60,330 130,290 200,330 200,430' \
        -draw 'rectangle 520,300 640,430' -draw 'rectangle 660,360 760,430' \
        -fill '#f2b134' -draw 'rectangle 545,330 565,350' -draw 'rectangle 590,330 610,350' \
        -draw 'rectangle 545,375 565,395' -draw 'rectangle 690,385 705,400' \
        -draw 'circle 300,420 300,406' -draw 'circle 380,440 380,428' -draw 'circle 440,410 440,398' \
        -stroke '#3a3a3a' -draw 'line 260,380 480,380' \
        "$out"
}

tag_sample() {
    local file=$1 title=$2 description=$3 keywords=$4
    exiftool -q -overwrite_original \
        -EXIF:Artist='Pantilo Software' \
        -EXIF:Copyright='Example image made for Pantilo Software; free to use' \
        -EXIF:ImageDescription="$description" \
        -EXIF:Software='Pantilo sample generator' \
        -EXIF:DateTimeOriginal='2021:08:31 18:42:00' \
        -EXIF:UserComment='Split me into JPG pieces: each piece keeps these tags.' \
        -XMP-dc:Title="$title" -XMP-dc:Description="$description" \
        -XMP-dc:Creator='Pantilo Software' -XMP-dc:Subject="$keywords" \
        -XMP-xmp:Rating=4 -sep ', ' "$file"
}

make_samples() {
    rm -f Samples/*
    harbour
    meadow
    tiles
    night
    tag_sample Samples/harbour-at-dusk.jpg 'Harbour at dusk' \
        'A sailing boat in a harbour as the sun goes down' 'harbour, dusk, sea, example'
    tag_sample Samples/alpine-meadow.jpg 'Alpine meadow' \
        'Flowers on a meadow below snowy peaks' 'mountains, meadow, summer, example'
    tag_sample Samples/garden-tiles.png 'Garden tiles' \
        'A mosaic of glazed garden tiles' 'mosaic, tiles, pattern, example'
    tag_sample Samples/night-lanterns.png 'Night lanterns' \
        'Lanterns on a string over a quiet street at night' 'night, lanterns, street, example'
}

# ---------------------------------------------------------------- pointers
# A 32 x 32 picture from rows of characters: X black, o white, anything else clear.
xpm_from_rows() {
    local name=$1
    shift
    echo '/* XPM */'
    echo "static char *${name}[] = {"
    echo '"32 32 3 1", "  c None", "X c #000000", "o c #FFFFFF",'
    local row
    for row in "$@"; do
        row=${row//./ }
        printf '"%-32s",\n' "$row"
    done
    for ((i = $#; i < 32; i++)); do
        printf '"%32s",\n' ''
    done
    echo '};'
}

# Writes a little-endian 16-bit value into a file at a byte offset.
poke_word() {
    local file=$1 offset=$2 value=$3
    printf "\\x$(printf %02x $((value & 255)))\\x$(printf %02x $((value >> 8)))" |
        dd of="$file" bs=1 seek="$offset" conv=notrunc status=none
}

# The pointing hand; the hot spot is the tip of the index finger.
hand_rows=(
    '......XX'
    '.....XooX'
    '.....XooX'
    '.....XooX'
    '.....XooX'
    '.....XooXXX'
    '.....XooXooXXX'
    '.....XooXooXooXX'
    '.....XooXooXooXoX'
    '..XX.XooXooXooXooX'
    '.XooXXoooooooooooX'
    '.XoooXoooooooooooX'
    '..XooooooooooooooX'
    '...XoooooooooooooX'
    '...XoooooooooooooX'
    '....XooooooooooooX'
    '....XoooooooooooX'
    '.....XooooooooooX'
    '.....XooooooooooX'
    '.....XXXXXXXXXXXX'
)
hand_hot_spot_x=6
hand_hot_spot_y=0

# The reorder pointer: a sheet with arrows up and down.
drag_rows=(
    '...............X'
    '..............XoX'
    '.............XoooX'
    '............XoooooX'
    '...........XXXXoXXXX'
    '..............XoX'
    '.........XXXXXXoXXXXXX'
    '.........XoooooooooooX'
    '.........XoXXXXXXXXXoX'
    '.........XoooooooooooX'
    '.........XoXXXXXXXXXoX'
    '.........XoooooooooooX'
    '.........XoXXXXXXXXXoX'
    '.........XoooooooooooX'
    '.........XXXXXXoXXXXXX'
    '..............XoX'
    '...........XXXXoXXXX'
    '............XoooooX'
    '.............XoooX'
    '..............XoX'
    '...............X'
)

make_pointers() {
    local work
    work=$(mktemp -d)
    xpm_from_rows hand "${hand_rows[@]}" > "$work/hand.xpm"
    convert "$work/hand.xpm" -define icon:auto-resize=32 -compress None "$work/hand.ico"
    # An icon and a cursor file differ in their header: type 2 and, in the directory
    # entry, the hot spot in place of the planes and bit count.
    cp "$work/hand.ico" HAND-M.CUR
    poke_word HAND-M.CUR 2 2
    poke_word HAND-M.CUR 10 "$hand_hot_spot_x"
    poke_word HAND-M.CUR 12 "$hand_hot_spot_y"
    xpm_from_rows drag "${drag_rows[@]}" > "$work/drag.xpm"
    convert "$work/drag.xpm" -define icon:auto-resize=32 -compress None drag.ico
    rm -rf "$work"
}

# ---------------------------------------------------------------- application icon
# A landscape cut into a grid of three by two rounded tiles.
make_icon() {
    local work
    work=$(mktemp -d)
    convert -size 256x256 gradient:'#3b6fd8'-'#ffcf8a' \
        -fill '#fff1b8' -draw 'circle 176,92 176,62' \
        -fill '#2f7d4f' -draw 'polygon 0,256 0,170 70,130 140,175 200,140 256,165 256,256' \
        -fill '#1f5c3a' -draw 'polygon 0,256 0,215 90,185 180,220 256,200 256,256' \
        "$work/scene.png"
    convert -size 256x256 xc:black -fill white \
        -draw 'roundrectangle 8,28 82,126 12,12' -draw 'roundrectangle 91,28 165,126 12,12' \
        -draw 'roundrectangle 174,28 248,126 12,12' -draw 'roundrectangle 8,135 82,233 12,12' \
        -draw 'roundrectangle 91,135 165,233 12,12' -draw 'roundrectangle 174,135 248,233 12,12' \
        "$work/mask.png"
    png_out "$work/scene.png" "$work/mask.png" -alpha off -compose CopyOpacity -composite \
        \( +clone -background '#00000060' -shadow 60x3+0+3 \) +swap \
        -background none -compose Over -layers merge +repage -gravity center -extent 256x256 \
        pantilo.png
    rm -rf "$work"
}

make_samples
make_pointers
make_icon
