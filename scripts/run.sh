#!/bin/sh
# Installs what is missing, builds, prepares the program folder on SQLite (once) and starts the program.
set -eu
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh
DIR=build/programm
if [ ! -f "$DIR/leistungsbogen.ini" ]; then
  "$DIR/lbinstall" --folder "$DIR"
fi
exec "$DIR/leistungsbogen" "$@"
