#!/bin/sh
# Installs what is missing, builds and runs every test, on SQLite and on PostgreSQL.
# The PostgreSQL cases use a throwaway server that scripts/with-test-pg.sh starts and always stops again.
# LB_TEST_PG set beforehand names a server of your own instead (see README); without PostgreSQL
# installed the PostgreSQL cases are skipped.
set -eu
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh
cd build
exec ../scripts/with-test-pg.sh ctest --output-on-failure -j"$(nproc)"
