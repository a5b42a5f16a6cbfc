#!/usr/bin/env bash
# What CI runs. Sets up the machine, checks the layout of the code (scripts/format.sh), builds
# with warnings as errors, runs the fuzz targets for a bounded number of inputs each
# (scripts/fuzz.sh; FUZZ=0 leaves them out), then every test; then builds the tests with the
# sanitizers and runs them again (scripts/sanitize.sh; SANITIZE=0 leaves that out). Each stage
# says how long it took.
set -euo pipefail
cd "$(dirname "$0")/.."
export QV_WERROR=${QV_WERROR:-ON}
# A quick build (line tables only as debug info, tests and sanitizer build at -O1), and ctest runs
# each test suite in one process; QV_QUICK_BUILD=OFF builds as a developer does.
export QV_QUICK_BUILD=${QV_QUICK_BUILD:-ON}
export QV_TEST_BY_SUITE=${QV_TEST_BY_SUITE:-$QV_QUICK_BUILD}
# Half the kill trials of a developer's run (20 kills a trial, the short trials whole); the
# sanitizer run makes fewer still (tests/sanitizer/sanitizer.cmake).
if [ "$QV_QUICK_BUILD" = ON ]; then
  export QV_KILL_TRIALS=${QV_KILL_TRIALS:-20}
fi
# Many cases wait for a player, a page or a child process: two tests a core keep the cores busy.
export CTEST_JOBS=${CTEST_JOBS:-$(($(nproc) * 2))}
BUILD_DIR=${BUILD_DIR:-build}
stage() {
  local name=$1 start=$SECONDS
  shift
  echo "== $name"
  "$@"
  echo "== $name: $((SECONDS - start)) s"
}
stage setup bash scripts/setup.sh
stage format bash scripts/format.sh
stage build bash scripts/build.sh
if [ "${FUZZ:-1}" != 0 ]; then
  stage fuzz bash scripts/fuzz.sh
fi
stage ctest bash -c "cd '$BUILD_DIR' && ctest --output-on-failure -j$CTEST_JOBS"
if [ "${SANITIZE:-1}" != 0 ]; then
  stage sanitize bash scripts/sanitize.sh
fi
