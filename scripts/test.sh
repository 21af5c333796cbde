#!/usr/bin/env bash
# Builds Pantilo (installing what is missing), runs every test, checks that every C++
# source is formatted as .clang-format says, then builds the Debian package and checks
# what it installs.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
build_dir=${PANTILO_BUILD_DIR:-build}
ctest --test-dir "$build_dir" --output-on-failure --timeout 300
scripts/check-format.sh

# ---- The Debian package, unpacked into a scratch root as dpkg would install it.
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
(cd "$build_dir" && cpack -G DEB -B "$scratch/package" >"$scratch/cpack.log" 2>&1) || {
    cat "$scratch/cpack.log"
    echo "package check: cpack -G DEB failed" >&2
    exit 1
}
deb=$(find "$scratch/package" -maxdepth 1 -name 'pantilo_*.deb' -print -quit)
[ -n "$deb" ] || { echo "package check: cpack wrote no pantilo_*.deb" >&2; exit 1; }
root=$scratch/root
dpkg -x "$deb" "$root"

problems=()
expect() { # expect <test> <path below the root> <what is wrong otherwise>
    [ "$1" "$root/$2" ] || problems+=("$2: $3")
}
expect -x usr/lib/pantilo/pantilo "the program is missing"
expect -L usr/bin/pantilo "the link on the PATH is missing"
[ "$(readlink -f "$root/usr/bin/pantilo")" = "$root/usr/lib/pantilo/pantilo" ] ||
    problems+=("usr/bin/pantilo: does not lead to usr/lib/pantilo/pantilo")
for file in HAND-M.CUR drag.ico pantilo.png x/o.cjs; do
    expect -f "usr/lib/pantilo/$file" "the program's data is missing"
done
for sample in resources/Samples/*; do
    expect -f "usr/lib/pantilo/Samples/${sample##*/}" "an example image is missing"
done
expect -f usr/share/man/man1/pantilo.1.gz "the manual page is missing"
expect -f usr/share/applications/pantilo.desktop "the menu entry is missing"
expect -f usr/share/icons/hicolor/256x256/apps/pantilo.png "the menu entry's icon is missing"
expect -f usr/share/metainfo/com.example.pantilo.metainfo.xml "the AppStream metainfo is missing"
expect -f usr/share/doc/pantilo/copyright "the copyright file is missing"
expect -f usr/share/doc/pantilo/changelog.Debian.gz "the Debian changelog is missing"
grep -qx 'Exec=/usr/bin/pantilo %F' "$root/usr/share/applications/pantilo.desktop" 2>/dev/null ||
    problems+=("pantilo.desktop: Exec is not '/usr/bin/pantilo %F'")
declared=$(dpkg-deb -f "$deb" Depends | tr ',' '\n' | sed 's/^ *//; s/[ (].*//')
for package in libqt6core6 libqt6gui6 libqt6widgets6 qt6-qpa-plugins qt6-image-formats-plugins \
    libimage-exiftool-perl libjpeg62-turbo libpng16-16 libisal2 fonts-liberation; do
    # (a library renamed for 64-bit time carries "t64" from Debian 13 on)
    grep -Eqx "${package}(t64)?" <<<"$declared" || problems+=("Depends: $package is not declared")
done
for twice in $(sort <<<"$declared" | uniq -d); do
    problems+=("Depends: $twice is declared more than once")
done
# What a Debian maintainer checks first: an error fails the check, warnings are listed.
if ! lintian --fail-on error --tag-display-limit 0 "$deb" >"$scratch/lintian.log" 2>&1; then
    problems+=("lintian reports errors:" "$(grep '^E:' "$scratch/lintian.log" || cat "$scratch/lintian.log")")
fi
if grep -q '^W:' "$scratch/lintian.log"; then
    echo "package check: lintian's warnings (not failing the check):"
    grep '^W:' "$scratch/lintian.log" | sed 's/^/  /'
fi
# The unpacked program splits without a display, reading nothing but its own folder.
mkdir "$scratch/pieces"
if ! env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$root/usr/bin/pantilo" --split \
    -r 2 -c 2 -o "$scratch/pieces" "$root/usr/lib/pantilo/Samples" >"$scratch/split.log" 2>&1; then
    cat "$scratch/split.log"
    problems+=("usr/bin/pantilo --split: failed on the example images")
fi

if ((${#problems[@]})); then
    echo "package check: $(basename "$deb") is not right:" >&2
    printf '  %s\n' "${problems[@]}" >&2
    exit 1
fi
echo "package check: $(basename "$deb") holds the program, its data, the manual page, the menu entry, its icon, the metainfo, its copyright and changelog, and lintian finds no error"
