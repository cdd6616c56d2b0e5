#!/bin/sh
# Sets everything up, builds with AddressSanitizer and UndefinedBehaviorSanitizer and runs
# the whole test suite through CTest.
set -e
top=$(cd "$(dirname "$0")/.." && pwd)
sh "$top/scripts/setup.sh" test
cmake -S "$top" -B "$top/build/test" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTQB_SANITIZE=ON \
    -DTQB_BUILD_BENCH=OFF >/dev/null
cmake --build "$top/build/test"
# Qt's GUI keeps caches that LeakSanitizer reports as leaks; address and UB checks stay on.
export ASAN_OPTIONS="detect_leaks=0:abort_on_error=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
cd "$top/build/test"
ctest --output-on-failure -j "$(nproc)"
