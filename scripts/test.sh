#!/bin/sh
# Sets everything up, builds with AddressSanitizer and UndefinedBehaviorSanitizer and runs the
# whole test suite through CTest; then runs it again in a plain optimized build, where a test
# that reads freed memory or hides a race behind the sanitizers' slower timing shows up. Both
# builds always run, so a failure in one does not hide the other's results; the script fails
# afterwards when either did.
set -e
top=$(cd "$(dirname "$0")/.." && pwd)
sh "$top/scripts/setup.sh" test

# ccache speeds up repeated builds when it is there; it is not needed.
launcher=""
if command -v ccache >/dev/null 2>&1; then
    launcher="-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache"
fi
jobs=$(nproc)
# Leak checks are set per test (off for widget tests); address and UB checks stay on everywhere.
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"

# Configures, builds and tests one build folder; prints its outcome and time, returns non-zero
# when the build or a test failed.
run_build() {
    name=$1
    dir=$2
    shift 2
    start=$(date +%s)
    rc=0
    cmake -S "$top" -B "$dir" -G Ninja -DTQB_BUILD_BENCH=OFF $launcher "$@" >/dev/null &&
        cmake --build "$dir" &&
        (cd "$dir" && ctest --output-on-failure -j "$jobs") || rc=$?
    took=$(($(date +%s) - start))
    if [ "$rc" -eq 0 ]; then
        echo "test.sh: $name build and run passed in ${took} s"
    else
        echo "test.sh: $name build and run FAILED (exit $rc) after ${took} s"
    fi
    summary="$summary
test.sh: $name: $([ "$rc" -eq 0 ] && echo passed || echo "FAILED (exit $rc)"), ${took} s"
    return "$rc"
}

summary=""
failed=0
# Both builds make the subsystems shared libraries: the suite's ~140 executables then link them
# instead of each carrying its own copy, which keeps both build folders to a few GB of disk.
run_build sanitizer "$top/build/test" -DCMAKE_BUILD_TYPE=Debug -DTQB_SANITIZE=ON \
    -DTQB_SHARED_SUBSYSTEMS=ON || failed=1
run_build plain "$top/build/plain" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTQB_SANITIZE=OFF \
    -DTQB_SHARED_SUBSYSTEMS=ON ||
    failed=1

echo "$summary"
exit "$failed"
