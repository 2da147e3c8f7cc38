#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (preset fuzz, in build-fuzz) and
# runs each one over its saved corpus and then for a short while
# (FUZZ_SECONDS, 30 by default), as many at once as there are CPUs. New
# inputs found go to a scratch folder, not into the repository.
#   scripts/fuzz-smoke.sh [TARGET...]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${FUZZ_SECONDS:-30}
build=build-fuzz  # the fuzz preset's folder

cmake --preset fuzz >/dev/null
cmake --build --preset fuzz

targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for f in tests/fuzz/fuzz_*.cpp; do targets+=("$(basename "$f" .cpp)"); done
fi

scratch=$(mktemp -d)
# The targets write their small files into TMPDIR; a memory file system
# makes them several times faster than a disk.
work_tmp=$(mktemp -d -p /dev/shm 2>/dev/null || mktemp -d)
trap 'rm -rf "$scratch" "$work_tmp"' EXIT
export TMPDIR="$work_tmp"
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
# One target on its corpus and then for its time; its summary goes to
# $scratch/$1.summary. Fails when the target found a fault.
run_target() {
  local t=$1 bin corpus work opts dirs
  bin=$(realpath "$(find "$build" -type f -name "$t" -perm -u+x | head -n 1)")
  corpus=$(realpath -m "tests/fuzz/corpus/$t")
  work="$scratch/$t"
  mkdir -p "$work/new"
  opts=(-artifact_prefix="$work/" -timeout=10 -rss_limit_mb=2048 -max_len=4096)
  [ -f "tests/fuzz/$t.dict" ] && opts+=(-dict="$(realpath "tests/fuzz/$t.dict")")
  dirs=("$work/new")
  [ -d "$corpus" ] && dirs+=("$corpus")
  local failed=0
  "$bin" "${opts[@]}" -max_total_time="$seconds" -print_final_stats=1 "${dirs[@]}" >"$work/log" 2>&1 || failed=1
  {
    echo "-- $t: saved corpus, then ${seconds} s"
    grep -E "^stat::(number_of_executed_units|new_units_added)" "$work/log" || true
  } >"$scratch/$t.summary"
  if [ $failed -ne 0 ] || ls "$work"/crash-* "$work"/leak-* "$work"/timeout-* "$work"/oom-* >/dev/null 2>&1; then
    {
      echo "fuzz target $t failed:"
      grep -E "ERROR|SUMMARY|Test unit written" "$work/log" || tail -n 30 "$work/log"
    } >>"$scratch/$t.summary"
    return 1
  fi
}

# The targets run side by side, one a CPU; each keeps its full time.
jobs=$(nproc)
status=0
running=()
for t in "${targets[@]}"; do
  run_target "$t" &
  running+=($!)
  if [ ${#running[@]} -ge "$jobs" ]; then
    wait "${running[0]}" || status=1
    running=("${running[@]:1}")
  fi
done
for pid in "${running[@]}"; do wait "$pid" || status=1; done
for t in "${targets[@]}"; do cat "$scratch/$t.summary"; done
if [ $status -ne 0 ]; then
  echo "a fuzz target failed (above)" >&2
  exit 1
fi
