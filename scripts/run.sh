#!/bin/sh
# Sets everything up, builds, installs the programs into the portable program folder dist/
# (never touching the user's data, settings or backups there) and starts TQBMain with its
# window on the screen.
set -e
top=$(cd "$(dirname "$0")/.." && pwd)
sh "$top/scripts/setup.sh"
cmake -S "$top" -B "$top/build/release" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DTQB_BUILD_TESTS=OFF -DTQB_BUILD_BENCH=OFF >/dev/null
cmake --build "$top/build/release"
cmake --install "$top/build/release" --prefix "$top/dist" >/dev/null
# The program is a desktop window: without a display (X11 or Wayland) there is nowhere to show
# it. A platform chosen on purpose (QT_QPA_PLATFORM, e.g. offscreen) is respected.
if [ -z "$DISPLAY" ] && [ -z "$WAYLAND_DISPLAY" ] && [ -z "$QT_QPA_PLATFORM" ]; then
    echo "TQBMain: 没有可用的显示（DISPLAY 与 WAYLAND_DISPLAY 均未设置），无法打开程序窗口。" >&2
    echo "TQBMain: no display found (neither DISPLAY nor WAYLAND_DISPLAY is set); the program" >&2
    echo "         was built and installed into $top/dist but its window cannot be shown here." >&2
    echo "         Run it on a desktop, through 'ssh -X', or under Xvfb (xvfb-run sh $0)." >&2
    exit 1
fi
exec "$top/dist/TQBMain" "$@"
