#!/bin/sh
# Builds everything with AddressSanitizer and UndefinedBehaviorSanitizer into build-asan/ and runs every
# test there; a sanitizer report ends its test with an error, so the test fails. Reports that come only
# from other libraries (Qt, fontconfig, ...) are suppressed in scripts/sanitize/*.supp.
# Arguments go to ctest (e.g. -R tst_projekt); PostgreSQL as for scripts/test.sh (scripts/with-test-pg.sh).
# JOBS sets the parallel build and test jobs (default: all processors).
set -eu
cd "$(dirname "$0")/.."
ROOT=$(pwd)
BUILD=${LB_SANITIZE_BUILD:-build-asan}
JOBS=${JOBS:-$(nproc)}

cmake -S . -B "$BUILD" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLB_SANITIZE=ON >/dev/null
cmake --build "$BUILD" -j"$JOBS"

SUPP=$ROOT/scripts/sanitize
export ASAN_OPTIONS="halt_on_error=1:detect_leaks=1:print_stacktrace=1"
export LSAN_OPTIONS="suppressions=$SUPP/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:suppressions=$SUPP/ubsan.supp"
cd "$BUILD"
exec "$ROOT/scripts/with-test-pg.sh" ctest --output-on-failure -j"$JOBS" "$@"
