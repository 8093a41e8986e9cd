#!/bin/sh
# Installs what is missing, builds and runs every test, on SQLite and on PostgreSQL.
# The PostgreSQL cases use a throwaway server that this script starts and always stops again.
# LB_TEST_PG set beforehand names a server of your own instead (see README); without PostgreSQL
# installed the PostgreSQL cases are skipped.
set -eu
cd "$(dirname "$0")/.."
ROOT=$(pwd)
scripts/install-deps.sh
scripts/build.sh

PGDIR=""
cleanup() {
  rc=$?
  trap - EXIT INT TERM
  if [ -n "$PGDIR" ]; then
    "$ROOT/scripts/ci-postgres.sh" stop "$PGDIR" || true
  fi
  exit $rc
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

if [ -z "${LB_TEST_PG:-}" ]; then
  if command -v initdb >/dev/null 2>&1 || ls -d /usr/lib/postgresql/*/bin >/dev/null 2>&1; then
    PGDIR=$(mktemp -d "${TMPDIR:-/tmp}/lb-pg.XXXXXX")
    "$ROOT/scripts/ci-postgres.sh" start "$PGDIR"
    LB_TEST_PG=$(cat "$PGDIR/uri")
    export LB_TEST_PG
    echo "PostgreSQL-Testserver: $LB_TEST_PG"
  else
    echo "PostgreSQL ist nicht installiert: die PostgreSQL-Fälle werden übersprungen." >&2
  fi
fi

cd build
ctest --output-on-failure -j"$(nproc)"
