#!/usr/bin/env bash
# Configures and builds into build/ (or the folder given as $BUILD_DIR). QV_WERROR=ON makes
# warnings of the project's own code stop the build (CI).
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${BUILD_DIR:-build}
cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQV_WERROR="${QV_WERROR:-OFF}" \
  -DQV_QUICK_BUILD="${QV_QUICK_BUILD:-OFF}" -DQV_TEST_BY_SUITE="${QV_TEST_BY_SUITE:-OFF}" >/dev/null
cmake --build "$BUILD_DIR" -j"$(nproc)"
