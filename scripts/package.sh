#!/bin/sh
# Makes the installer package: a self-extracting shell archive (CPack's STGZ generator) of the
# program folder's programs and data. Users' files never go in: no data.info, web.info, .ini
# files, logs or backups, so installing over a program folder keeps them as they are.
#
# Usage: scripts/package.sh [--stage <folder>] [--version <a.b.c.d>] [--out <folder>]
#   without --stage the programs are built (release) and installed into a staging folder first;
#   with it that folder is packed as it is (less the users' files).
# The upgrade program installs it (run as: sh <package> --prefix=<folder> --skip-license
# --exclude-subdir into a staging folder beside the program files, then checked and renamed in).
# It prints the package's path and SHA-256; publish the SHA-256 as <sha256> in version.xml.
set -e
top=$(cd "$(dirname "$0")/.." && pwd)
stage=""
version=""
out="$top/build/package"
while [ $# -gt 0 ]; do
    case "$1" in
        --stage) stage="$2"; shift 2 ;;
        --version) version="$2"; shift 2 ;;
        --out) out="$2"; shift 2 ;;
        *) echo "package: unknown option $1" >&2; exit 2 ;;
    esac
done
if [ -z "$version" ]; then
    version=$(sed -n 's/^project(TQB VERSION \([0-9.]*\).*/\1/p' "$top/CMakeLists.txt")
fi
work=$(mktemp -d "${TMPDIR:-/tmp}/tqb-package.XXXXXX")
trap 'rm -rf "$work"' EXIT INT TERM

if [ -z "$stage" ]; then
    cmake -S "$top" -B "$top/build/release" -G Ninja -DCMAKE_BUILD_TYPE=Release \
        -DTQB_BUILD_TESTS=OFF -DTQB_BUILD_BENCH=OFF >/dev/null
    cmake --build "$top/build/release"
    cmake --install "$top/build/release" --prefix "$work/root" >/dev/null
else
    mkdir -p "$work/root"
    cp -a "$stage"/. "$work/root"/
fi

# The users' files, wherever they are in the tree: the books with the files SQLite keeps beside
# them while they are open, settings, logs, backups, downloads and the running program's lock.
find "$work/root" \( -name 'data.info*' -o -name 'web.info*' -o -name '*.ini' -o -name '*.log' \
    -o -name 'log[0-9]*.txt' -o -name '*.bak' -o -name '*.tmp' -o -name Backup \
    -o -name Upgrade -o -name '.TQB-*' \) -prune -exec rm -rf {} +

# The list of the package's files with their sizes, SHA-256 and modes: the installer unpacks
# the package beside the program files and checks it whole against this list before it
# changes anything in the program folder. Links and other special files are not packed.
odd=$(find "$work/root" ! -type f ! -type d)
if [ -n "$odd" ] || find "$work/root" -name '*
*' | grep -q .; then
    echo "package: only plain files with one-line names can be packed:" >&2
    echo "$odd" >&2
    exit 1
fi
list="$work/root/TQBManifest.txt"
rm -f "$list"
{
    echo "TQB-PACKAGE 1"
    echo "version $version"
    (cd "$work/root" && find . -type f | sed 's|^\./||' | LC_ALL=C sort) | while IFS= read -r f; do
        sum=$(sha256sum <"$work/root/$f" | cut -d' ' -f1)
        echo "file $sum $(stat -c '%s %a' "$work/root/$f") $f"
    done
} >"$work/list.txt"
mv "$work/list.txt" "$list"

name="TQBSetup$version"
echo "VeltraneBrivo $version" >"$work/description.txt"
echo "VeltraneBrivo $version" >"$work/license.txt"
cat > "$work/CPackConfig.cmake" <<CFG
set(CPACK_GENERATOR "STGZ")
set(CPACK_PACKAGE_NAME "TQB")
set(CPACK_PACKAGE_VERSION "$version")
set(CPACK_PACKAGE_FILE_NAME "$name")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "VeltraneBrivo")
set(CPACK_PACKAGE_DESCRIPTION_FILE "$work/description.txt")
set(CPACK_RESOURCE_FILE_LICENSE "$work/license.txt")
set(CPACK_PACKAGE_VENDOR "VeltraneBrivo")
set(CPACK_INSTALLED_DIRECTORIES "$work/root;.")
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
set(CPACK_STRIP_FILES OFF)
set(CPACK_OUTPUT_FILE_PREFIX "$out")
set(CPACK_PACKAGE_DIRECTORY "$work/cpack")
CFG
mkdir -p "$out"
cpack --config "$work/CPackConfig.cmake" >"$work/cpack.log" 2>&1 || { cat "$work/cpack.log" >&2; exit 1; }
package="$out/$name.sh"
[ -f "$package" ] || { cat "$work/cpack.log" >&2; echo "package: no package made" >&2; exit 1; }
echo "$package"
sha256sum "$package" | cut -d' ' -f1
