#!/bin/sh
# Runs one test program with a fresh, empty program folder of its own, removed afterwards.
dir=$(mktemp -d "${TMPDIR:-/tmp}/tqb-test.XXXXXX") || exit 1
TQB_PROGRAM_DIR="$dir/"
export TQB_PROGRAM_DIR
# No test reaches the maker's services: only the addresses a test writes are used.
TQB_NO_BUILTIN_SERVICES=1
export TQB_NO_BUILTIN_SERVICES
"$@"
rc=$?
rm -rf "$dir"
exit $rc
