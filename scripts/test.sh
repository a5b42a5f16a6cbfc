#!/usr/bin/env bash
# Sets up the machine, builds, runs the fuzz targets for a bounded number of inputs each
# (scripts/fuzz.sh; FUZZ=0 leaves them out), then every test; then builds the tests with the
# sanitizers and runs them again (scripts/sanitize.sh; SANITIZE=0 leaves that out).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
bash scripts/build.sh
BUILD_DIR=${BUILD_DIR:-build}
if [ "${FUZZ:-1}" != 0 ]; then
  bash scripts/fuzz.sh
fi
(cd "$BUILD_DIR" && ctest --output-on-failure -j"$(nproc)")
if [ "${SANITIZE:-1}" != 0 ]; then
  bash scripts/sanitize.sh
fi
