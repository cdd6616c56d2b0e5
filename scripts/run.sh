#!/bin/sh
# Sets everything up, builds, installs the programs into the portable program folder dist/
# (never touching the user's data, settings or backups there) and starts TQBMain.
set -e
top=$(cd "$(dirname "$0")/.." && pwd)
sh "$top/scripts/setup.sh"
cmake -S "$top" -B "$top/build/release" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DTQB_BUILD_TESTS=OFF -DTQB_BUILD_BENCH=OFF >/dev/null
cmake --build "$top/build/release"
cmake --install "$top/build/release" --prefix "$top/dist" >/dev/null
exec "$top/dist/TQBMain" "$@"
