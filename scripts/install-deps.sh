#!/bin/sh
# Installs every Debian 12 package that building, testing and running the program need.
set -eu
PACKAGES="build-essential cmake ccache pkg-config qt6-base-dev libqt6opengl6-dev qt6-charts-dev qt6-datavisualization-dev qt6-declarative-dev libgl1-mesa-dri libqt6sql6-sqlite libqt6sql6-psql qt6-svg-dev qt6-translations-l10n libqt6sql6-odbc tdsodbc unixodbc libsqliteodbc libsqlite3-dev libsodium-dev libemf2svg-dev fonts-liberation2 poppler-utils xvfb xauth postgresql locales"
missing=""
for p in $PACKAGES; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done
SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO="sudo"
if [ -n "$missing" ]; then
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y --no-install-recommends $missing
fi
# The tests read files under the German locale as well as under C.
if ! locale -a | grep -qix 'de_DE\.utf-\?8'; then
  $SUDO sed -i 's/^# *\(de_DE\.UTF-8 UTF-8\)/\1/' /etc/locale.gen
  $SUDO locale-gen
fi
