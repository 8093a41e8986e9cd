#!/bin/sh
# Installs every Debian 12 package that building, testing and running the program need.
set -eu
PACKAGES="build-essential cmake pkg-config qt6-base-dev libqt6opengl6-dev qt6-charts-dev libqt6sql6-sqlite libqt6sql6-psql qt6-svg-dev qt6-translations-l10n libqt6sql6-odbc tdsodbc unixodbc libsqliteodbc libsqlite3-dev libsodium-dev libemf2svg-dev fonts-liberation2 poppler-utils xvfb xauth postgresql"
missing=""
for p in $PACKAGES; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done
[ -z "$missing" ] && exit 0
SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO="sudo"
$SUDO apt-get update -qq
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y --no-install-recommends $missing
