#!/usr/bin/env bash
# Builds the program and its tests with AddressSanitizer and UndefinedBehaviorSanitizer
# (QV_SANITIZE=ON) into build-asan/ (or $SAN_DIR) and runs every test there. Leaks, memory
# errors and undefined behaviour fail the test that shows them; tests/sanitizer/ holds the
# options and the leaks of the system's libraries that are let pass.
set -euo pipefail
cd "$(dirname "$0")/.."
SAN_DIR=${SAN_DIR:-build-asan}
cmake -S . -B "$SAN_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQV_SANITIZE=ON >/dev/null
# What the tests run: the test programs, the driver and the program; the benchmarks are left out.
mapfile -t tests < <(cd "$SAN_DIR" && ctest -N | sed -n 's/^ *Test *#[0-9]*: [^.]*\.//p')
cmake --build "$SAN_DIR" -j"$(nproc)" --target qvplayer qv_driver "${tests[@]}"
cd "$SAN_DIR"
ctest --output-on-failure -j"$(nproc)"
