#!/bin/sh
# Sets everything up, builds with AddressSanitizer and UndefinedBehaviorSanitizer and runs
# the whole test suite through CTest.
set -e
top=$(cd "$(dirname "$0")/.." && pwd)
sh "$top/scripts/setup.sh" test
cmake -S "$top" -B "$top/build/test" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTQB_SANITIZE=ON \
    -DTQB_BUILD_BENCH=OFF >/dev/null
cmake --build "$top/build/test"
# Leak checks are set per test (off for widget tests); address and UB checks stay on everywhere.
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
cd "$top/build/test"
ctest --output-on-failure -j "$(nproc)"
