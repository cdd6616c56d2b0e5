#!/bin/sh
# Runs one test program with a fresh, empty program folder of its own, removed afterwards. The
# test also gets a temporary folder and a home of its own: the name the upgrade program holds
# once per user session lives in the temporary folder, and the desktop's autostart entries
# live under the home, so a copy of the programs running elsewhere on the machine, or another
# user's settings, never answer in the test's place.
dir=$(mktemp -d "${TMPDIR:-/tmp}/tqb-test.XXXXXX") || exit 1
own=$(mktemp -d "${TMPDIR:-/tmp}/tqb-env.XXXXXX") || {
    rm -rf "$dir"
    exit 1
}
mkdir "$own/tmp" "$own/home"
# Open to other users like /tmp itself, for the tests that act as another user.
chmod 755 "$own"
chmod 1777 "$own/tmp"
TQB_PROGRAM_DIR="$dir/"
TMPDIR="$own/tmp"
HOME="$own/home"
export TQB_PROGRAM_DIR TMPDIR HOME
unset XDG_CONFIG_HOME XDG_DATA_HOME XDG_CACHE_HOME
# No test reaches the maker's services: only the addresses a test writes are used.
TQB_NO_BUILTIN_SERVICES=1
export TQB_NO_BUILTIN_SERVICES
"$@"
rc=$?
rm -rf "$dir" "$own"
exit $rc
