#!/usr/bin/env bash
# Sets up the machine, builds, and runs every test, then the fuzz targets for a bounded
# number of inputs each (scripts/fuzz.sh; FUZZ=0 leaves them out).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
bash scripts/build.sh
BUILD_DIR=${BUILD_DIR:-build}
(cd "$BUILD_DIR" && ctest --output-on-failure -j"$(nproc)")
if [ "${FUZZ:-1}" != 0 ]; then
  bash scripts/fuzz.sh
fi
