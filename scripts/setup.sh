#!/bin/sh
# Installs every Debian package the project needs to build, run and test. Fast when all are
# there already. Usage: scripts/setup.sh [test]
set -e
PKGS="build-essential cmake ninja-build pkg-config
qt6-base-dev qt6-base-dev-tools libgl-dev libxcb1-dev
libsqlite3-dev libjsoncpp-dev libcurl4-openssl-dev libxlsxwriter-dev libzip-dev libgsf-1-dev
fonts-wqy-microhei fonts-dejavu-core qt6-translations-l10n"
if [ "$1" = "test" ]; then
    PKGS="$PKGS libgtest-dev libgmock-dev googletest locales"
fi

missing=""
for p in $PKGS; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done

SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO="sudo"

if [ -n "$missing" ]; then
    echo "Installing:$missing"
    $SUDO apt-get update
    DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y --no-install-recommends $missing
fi

# The tests check that numbers keep their '.' under a decimal-comma locale, so that locale must
# really be there (Debian's package "locales" makes it from /etc/locale.gen).
if [ "$1" = "test" ] && ! locale -a 2>/dev/null | grep -qi '^de_DE\.utf-\?8$'; then
    [ -f /etc/locale.gen ] && $SUDO sed -i 's/^# *\(de_DE.UTF-8 UTF-8\)/\1/' /etc/locale.gen
    grep -q '^de_DE.UTF-8 UTF-8' /etc/locale.gen 2>/dev/null || echo 'de_DE.UTF-8 UTF-8' | $SUDO tee -a /etc/locale.gen >/dev/null
    $SUDO locale-gen >/dev/null
    if ! locale -a 2>/dev/null | grep -qi '^de_DE\.utf-\?8$'; then
        echo "setup: the locale de_DE.UTF-8 could not be made" >&2
        exit 1
    fi
fi
