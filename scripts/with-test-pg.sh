#!/bin/sh
# Runs a command (the tests) with LB_TEST_PG set. When it is not set already, a throwaway PostgreSQL server
# is started for the command (scripts/ci-postgres.sh) and always stopped again afterwards; without
# PostgreSQL installed the command runs without it and the PostgreSQL cases are skipped.
#   scripts/with-test-pg.sh ctest --output-on-failure
set -eu
ROOT=$(cd "$(dirname "$0")/.." && pwd)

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

"$@"
