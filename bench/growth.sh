#!/usr/bin/env bash
# How sort and dedupe grow with the list: the generated list of LINES
# addresses against the same list FACTOR times over, at the default memory
# budget, runs of the two sizes alternating. Prints the medians, the growth
# (the long list's time over the short one's) against the target, and the
# peaks. Not part of ./test.sh.
#
#   bench/growth.sh [sort|dedupe]...     (default: both)
#
# Environment:
#   QUILLON_CLI        the quillon-cli to measure (default: that of the release
#                      build, build-release/cli/quillon-cli, built when missing)
#   QUILLON_BENCH_DIR  where the data is cached and outputs go
#                      (default: ${TMPDIR:-/tmp}/quillon-bench, shared with compare.sh)
#   LINES              lines of the short list (default 10000000)
#   FACTOR             how many times the long list holds it (default 10)
#   RUNS               measured runs of each size (default 3)
#   PEER               1: GNU sort (-f, -fu) at both sizes too, one run each
#                      (some minutes for the long list)
#
# On a virtual machine the memory a run frees goes back to the host within
# seconds, and the next run's first touch of its pages costs several times
# more than on memory just freed: the "sys" column shows it. Each run starts
# after a `sync` and the same pause, so that both sizes meet the same state.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
lines=${LINES:-10000000}
factor=${FACTOR:-10}
runs=${RUNS:-3}
peer=${PEER:-0}
dir=${QUILLON_BENCH_DIR:-${TMPDIR:-/tmp}/quillon-bench}
timebin=/usr/bin/time
target=11
export LC_ALL=C

die() { echo "growth.sh: $*" >&2; exit 1; }
[ -x "$timebin" ] || die "$timebin is missing (Debian package 'time')"
. "$here/bench-data.sh"
bench_cli || exit 1
bench_data "$dir" "$lines"
long=$dir/input-$lines-7-x$factor.txt
if [ ! -f "$long" ]; then
  echo "writing the list $factor times into $long" >&2
  for _ in $(seq "$factor"); do cat "$input"; done >"$long.tmp"
  mv "$long.tmp" "$long"
fi

work=$dir/growth
rm -rf "$work"
mkdir -p "$work"
trap 'rm -rf "$work"' EXIT

# Runs one command under /usr/bin/time after the pause; prints
# "seconds sys-seconds kilobytes".
measure() {
  rm -f "$work/out.txt"
  sync
  sleep 3
  local t0=$EPOCHREALTIME
  "$timebin" -f "%S %M" -o "$work/time.txt" "$@" >/dev/null 2>"$work/stderr.txt" ||
    die "$* failed: $(cat "$work/stderr.txt")"
  local t1=$EPOCHREALTIME
  awk -v a="$t0" -v b="$t1" -v r="$(tail -n 1 "$work/time.txt")" \
    'BEGIN { split(r, f, " "); printf "%.3f %.2f %s\n", b - a, f[1], f[2] }'
}
median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

treatments=("$@")
[ ${#treatments[@]} -gt 0 ] || treatments=(sort dedupe)
rows=()
for w in "${treatments[@]}"; do
  case $w in sort|dedupe) ;; *) die "unknown treatment '$w' (sort or dedupe)" ;; esac
  echo "== $w: $runs runs of each size, alternating" >&2
  short_times=() long_times=() short_sys=() long_sys=() long_peak=0
  for r in $(seq "$runs"); do
    read -r s ss _ < <(measure "$cli" "$w" -o "$work/out.txt" "$input")
    read -r l ls lk < <(measure "$cli" "$w" -o "$work/out.txt" "$long")
    echo "   run $r: $lines lines ${s}s (sys ${ss}s)   $((lines * factor)) lines ${l}s (sys ${ls}s) ${lk}kB" >&2
    short_times+=("$s") long_times+=("$l") short_sys+=("$ss") long_sys+=("$ls")
    [ "$lk" -gt "$long_peak" ] && long_peak=$lk
  done
  ms=$(printf '%s\n' "${short_times[@]}" | median)
  ml=$(printf '%s\n' "${long_times[@]}" | median)
  growth=$(awk -v a="$ms" -v b="$ml" 'BEGIN { printf "%.1f", b / a }')
  verdict=$(awk -v g="$growth" -v t="$target" 'BEGIN { print (g <= t ? "yes" : "**no**") }')
  peer_cell=
  if [ "$peer" = 1 ]; then
    flag=-f
    [ "$w" = dedupe ] && flag=-fu
    read -r ps _ _ < <(measure sort --parallel=2 "$flag" -o "$work/out.txt" "$input")
    read -r pl _ pk < <(measure sort --parallel=2 "$flag" -o "$work/out.txt" "$long")
    peer_cell=" | \`sort $flag\`: ${ps} s -> ${pl} s, $(awk -v a="$ps" -v b="$pl" 'BEGIN { printf "%.1f", b / a }') x, $((pk / 1024)) MiB"
  fi
  mss=$(printf '%s\n' "${short_sys[@]}" | median)
  mls=$(printf '%s\n' "${long_sys[@]}" | median)
  rows+=("| $w | $ms s | $ml s | $growth x (<= $target) $verdict | $mss s / $mls s | $((long_peak / 1024)) MiB${peer_cell} |")
done

echo
echo "Short list: $lines lines ($(stat -c %s "$input") bytes); long list: it $factor times over; medians of $runs; $(nproc) CPUs; load $(cut -d ' ' -f 1-3 /proc/loadavg)."
echo
if [ "$peer" = 1 ]; then
  echo "| treatment | short | long | growth (target) | sys, short / long | long peak | GNU sort, one run each |"
  echo "|---|---|---|---|---|---|---|"
else
  echo "| treatment | short | long | growth (target) | sys, short / long | long peak |"
  echo "|---|---|---|---|---|---|"
fi
printf '%s\n' "${rows[@]}"
