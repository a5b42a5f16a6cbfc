#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (AddressSanitizer and UndefinedBehaviorSanitizer) and
# runs each for a bounded number of inputs from its seed corpus in tests/data/fuzz/<target>.
# A crash, a leak, a sanitizer report or a hang fails the run.
#   FUZZ_RUNS   inputs per target (default 20000)
#   FUZZ_TIME   seconds per target at most (default 60)
#   FUZZ_DIR    build folder (default build-fuzz)
set -euo pipefail
cd "$(dirname "$0")/.."
FUZZ_RUNS=${FUZZ_RUNS:-20000}
FUZZ_TIME=${FUZZ_TIME:-60}
FUZZ_DIR=${FUZZ_DIR:-build-fuzz}
TARGETS=(dbf_fuzz ntx_fuzz id3_fuzz)
declare -A SEEDS=([dbf_fuzz]=dbf [ntx_fuzz]=ntx [id3_fuzz]=id3)
declare -A MAXLEN=([dbf_fuzz]=8192 [ntx_fuzz]=8192 [id3_fuzz]=70000)
# The largest single allocation in MB: one file's tags must not cost more than 64 MB, and
# 70,000 bytes of zlib data can claim some 70 MB inflated.
declare -A MALLOC=([dbf_fuzz]=2048 [ntx_fuzz]=2048 [id3_fuzz]=64)

cmake -S . -B "$FUZZ_DIR" -G Ninja -DQV_FUZZ=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DQV_QUICK_BUILD="${QV_QUICK_BUILD:-OFF}" >/dev/null
cmake --build "$FUZZ_DIR" -j"${FUZZ_JOBS:-$(nproc)}" --target "${TARGETS[@]}"

work=$(mktemp -d -p "$([ -w /dev/shm ] && echo /dev/shm || echo /tmp)")
trap 'rm -rf "$work"' EXIT
export QV_FUZZ_TMP="$work"
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
# One target from its seeds; new inputs go to the scratch corpus (first folder), the seeds in the
# project stay as they are.
fuzz_one() {
  local t=$1
  mkdir -p "$work/$t"
  "$FUZZ_DIR/$t" "$work/$t" "tests/data/fuzz/${SEEDS[$t]}" \
    -runs="$FUZZ_RUNS" -max_total_time="$FUZZ_TIME" -timeout=10 -rss_limit_mb=2048 \
    -malloc_limit_mb="${MALLOC[$t]}" \
    -max_len="${MAXLEN[$t]}" -print_final_stats=1 -artifact_prefix="$work/$t-" \
    >"$work/$t.log" 2>&1
}
# The targets run side by side (each is one process); their reports follow in order.
declare -A PIDS
for t in "${TARGETS[@]}"; do
  fuzz_one "$t" &
  PIDS[$t]=$!
done
status=0
for t in "${TARGETS[@]}"; do
  echo "== $t: $FUZZ_RUNS runs at most, $FUZZ_TIME s at most"
  if wait "${PIDS[$t]}"; then
    grep -E "^stat::number_of_executed_units|^Done" "$work/$t.log" || true
  else
    status=1
    echo "!! $t found a problem:"
    tail -n 60 "$work/$t.log"
    # The input that showed it is kept for a rerun: $FUZZ_DIR/<target> <file>
    mkdir -p "$FUZZ_DIR/findings"
    for a in "$work/$t"-*; do
      [ -e "$a" ] || continue
      cp "$a" "$FUZZ_DIR/findings/"
      echo "   input kept as $FUZZ_DIR/findings/$(basename "$a")"
    done
  fi
done
exit $status
