#!/ usr / bin / env bash
#Builds Pantilo(installing what is missing) and leaves its Debian package in the build
#folder : build / pantilo_ < version> - 1_ < arch>.deb,                                            \
    to install with "sudo apt install ./build/pantilo_*.deb".
set - euo pipefail cd "$(dirname " $0 ")/.." scripts / setup.sh build_dir =
${PANTILO_BUILD_DIR : -build}(cd "$build_dir" && cpack - G DEB > / dev / null) deb =
    $(find "$build_dir" - maxdepth 1 - name 'pantilo_*.deb' - newer "$build_dir/CMakeCache.txt"
      - print - quit)[-n "$deb"]
    ||
{
    echo "package: cpack wrote no pantilo_*.deb" > &2;
    exit 1;
}
echo "$deb"
