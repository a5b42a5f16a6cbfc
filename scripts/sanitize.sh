#!/usr/bin/env bash
# Builds the test programs and what they start (the driver, the program) with AddressSanitizer
# and UndefinedBehaviorSanitizer (QV_SANITIZE=ON) into build-asan/ (or $SAN_DIR) and runs every
# test there. Leaks, memory errors and undefined behaviour fail the test that shows them;
# tests/sanitizer/ holds the options and the leaks of the system's libraries that are let pass.
set -euo pipefail
cd "$(dirname "$0")/.."
SAN_DIR=${SAN_DIR:-build-asan}
cmake -S . -B "$SAN_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQV_SANITIZE=ON \
  -DQV_WERROR="${QV_WERROR:-OFF}" \
  -DQV_QUICK_BUILD="${QV_QUICK_BUILD:-OFF}" -DQV_TEST_BY_SUITE="${QV_TEST_BY_SUITE:-OFF}" >/dev/null
cmake --build "$SAN_DIR" -j"$(nproc)" --target qv_tests
cd "$SAN_DIR"
ctest --output-on-failure -j"${CTEST_JOBS:-$(nproc)}"
