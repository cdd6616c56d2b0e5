#!/bin/sh
# Sets everything up, builds with AddressSanitizer and UndefinedBehaviorSanitizer and runs the
# whole test suite through CTest; then runs it again in a plain optimized build, where a test
# that reads freed memory or hides a race behind the sanitizers' slower timing shows up.
set -e
top=$(cd "$(dirname "$0")/.." && pwd)
sh "$top/scripts/setup.sh" test

# ccache speeds up repeated builds when it is there; it is not needed.
launcher=""
if command -v ccache >/dev/null 2>&1; then
    launcher="-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache"
fi
jobs=$(nproc)

start=$(date +%s)
cmake -S "$top" -B "$top/build/test" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTQB_SANITIZE=ON \
    -DTQB_BUILD_BENCH=OFF $launcher >/dev/null
cmake --build "$top/build/test"
# Leak checks are set per test (off for widget tests); address and UB checks stay on everywhere.
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
(cd "$top/build/test" && ctest --output-on-failure -j "$jobs")
sanitized=$(($(date +%s) - start))

start=$(date +%s)
cmake -S "$top" -B "$top/build/plain" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DTQB_SANITIZE=OFF -DTQB_BUILD_BENCH=OFF $launcher >/dev/null
cmake --build "$top/build/plain"
(cd "$top/build/plain" && ctest --output-on-failure -j "$jobs")
plain=$(($(date +%s) - start))

echo "test.sh: sanitizer build and run ${sanitized} s, plain build and run ${plain} s"
