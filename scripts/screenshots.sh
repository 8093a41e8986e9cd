#!/bin/sh
# Takes screenshots of the windows a user meets first, on a generated database of an office's size
# (500 customers, 2,000 projects, 50,000 work records), under Xvfb on a 1600 x 1000 and on a 1280 x 800 screen,
# each size into a subfolder of its own (1600x1000/, 1280x800/).
# Usage: scripts/screenshots.sh [output folder] [sizes]   (default build/screenshots "1600x1000 1280x800")
set -eu
cd "$(dirname "$0")/.."
ROOT=$(pwd)
OUT=${1:-$ROOT/build/screenshots}
case "$OUT" in /*) ;; *) OUT="$ROOT/$OUT" ;; esac
scripts/install-deps.sh
scripts/build.sh
WORK=$(mktemp -d "${TMPDIR:-/tmp}/lb-shots.XXXXXX")
trap 'rm -rf "$WORK"' EXIT
cp -r build/programm/. "$WORK/"
cp build/tools/lbscreens "$WORK/"
"$WORK/lbinstall" --folder "$WORK" >/dev/null
build/bench/lbgenerate --out "$WORK/gen.db" --customers 500 --projects 2000 --records 50000 --years 3 >/dev/null 2>&1
mv "$WORK/gen.db" "$WORK/daten/leistungsbogen.db"
# The program ini is named after the program file.
cp "$WORK/leistungsbogen.ini" "$WORK/lbscreens.ini"
for SIZE in ${2:-1600x1000 1280x800}; do
    mkdir -p "$OUT/$SIZE"
    HOME="$WORK" LANG=de_DE.UTF-8 xvfb-run -a -s "-screen 0 ${SIZE}x24" "$WORK/lbscreens" "$OUT/$SIZE"
done
