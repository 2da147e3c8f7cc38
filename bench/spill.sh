#!/usr/bin/env bash
# Group, sort and dedupe of a list longer than their memory budget, side by
# side with GNU sort given the same memory (-S). Not part of ./test.sh.
#
#   bench/spill.sh [TREATMENT...]      (default: sort group dedupe)
#
# Environment:
#   QUILLON_CLI        the quillon-cli to measure (default: build-engine-rel/cli/quillon-cli)
#   QUILLON_BENCH_DIR  where the data is cached and outputs go
#                      (default: ${TMPDIR:-/tmp}/quillon-bench, shared with compare.sh)
#   LINES              lines of the input (default 10000000)
#   MEMORY             the budget of both programs, as --memory takes it
#                      (default 64M); "default" leaves quillon-cli its own
#                      and gives sort half of MemAvailable
#   RUNS               measured runs per command after one warm-up (default 3)
#
# The spill folder of both is $TMPDIR (or /tmp). The table gives medians of
# wall time and peak RSS (/usr/bin/time -f "%e %M"), runs alternating.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
repo=$(cd "$here/.." && pwd)
lines=${LINES:-10000000}
runs=${RUNS:-3}
memory=${MEMORY:-64M}
dir=${QUILLON_BENCH_DIR:-${TMPDIR:-/tmp}/quillon-bench}
cli=${QUILLON_CLI:-$repo/build-engine-rel/cli/quillon-cli}
timebin=/usr/bin/time
export LC_ALL=C

die() { echo "spill.sh: $*" >&2; exit 1; }
[ -x "$timebin" ] || die "$timebin is missing (Debian package 'time')"
[ -x "$cli" ] || die "quillon-cli not found: $cli (build it as Release, or run bench/compare.sh once)"
. "$here/bench-data.sh"
bench_generator || exit 1
bench_data "$dir" "$lines"

if [ "$memory" = default ]; then
  qmem=()
  smem="$(( $(awk '/^MemAvailable:/ { print $2 }' /proc/meminfo) / 2 ))K"
else
  qmem=(--memory "$memory")
  smem=$memory
fi

work=$dir/spill
rm -rf "$work"
mkdir -p "$work"
trap 'rm -rf "$work"' EXIT

measure() {
  local what=$1 t=$2 out=$work/time.txt
  rm -f "$work/out.txt"
  sync
  if [ "$what" = quillon ]; then
    "$timebin" -f "%e %M" -o "$out" "$cli" "$t" "${qmem[@]}" -o "$work/out.txt" "$input" 2>"$work/stderr.txt" ||
      die "quillon-cli $t failed: $(cat "$work/stderr.txt")"
  else
    case $t in
      group) "$timebin" -f "%e %M" -o "$out" sort -S "$smem" -f -t@ -k2,2 -o "$work/out.txt" "$input" ;;
      sort) "$timebin" -f "%e %M" -o "$out" sort -S "$smem" -f -o "$work/out.txt" "$input" ;;
      dedupe) "$timebin" -f "%e %M" -o "$out" sort -S "$smem" -fu -o "$work/out.txt" "$input" ;;
    esac
  fi
  tail -n 1 "$out"
}
median() { sort -g | awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

treatments=("$@")
[ ${#treatments[@]} -gt 0 ] || treatments=(sort group dedupe)
rows=()
for t in "${treatments[@]}"; do
  echo "== $t: warm-up and $runs runs each, alternating" >&2
  qt=() qm=() pt=() pm=()
  for ((i = 0; i <= runs; i++)); do
    read -r a b <<<"$(measure quillon "$t")"
    read -r c e <<<"$(measure peer "$t")"
    echo "   run $i: quillon ${a}s ${b}kB   sort ${c}s ${e}kB" >&2
    if [ "$i" -gt 0 ]; then qt+=("$a"); qm+=("$b"); pt+=("$c"); pm+=("$e"); fi
  done
  q_time=$(printf '%s\n' "${qt[@]}" | median)
  q_mem=$(printf '%s\n' "${qm[@]}" | median)
  p_time=$(printf '%s\n' "${pt[@]}" | median)
  p_mem=$(printf '%s\n' "${pm[@]}" | median)
  ratio=$(awk -v q="$q_time" -v p="$p_time" 'BEGIN { printf "%.2f", q / p }')
  rows+=("| $t | $q_time s | $((${q_mem%.*} / 1024)) MiB | $p_time s | $((${p_mem%.*} / 1024)) MiB | $ratio |")
done

echo
echo "Input: $lines lines, $(stat -c %s "$input") bytes; memory: quillon ${qmem[*]:-default}, sort -S $smem;"
echo "medians of $runs runs after a warm-up; $(nproc) CPUs; LC_ALL=C; spill folder ${TMPDIR:-/tmp}."
echo
echo "| treatment | quillon time | quillon peak | sort time | sort peak | time ratio |"
echo "|---|---|---|---|---|---|"
printf '%s\n' "${rows[@]}"
