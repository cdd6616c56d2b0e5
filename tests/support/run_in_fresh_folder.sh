#!/bin/sh
# Runs one test program with a fresh, empty program folder of its own, removed afterwards.
dir=$(mktemp -d "${TMPDIR:-/tmp}/tqb-test.XXXXXX") || exit 1
TQB_PROGRAM_DIR="$dir/"
export TQB_PROGRAM_DIR
"$@"
rc=$?
rm -rf "$dir"
exit $rc
