#!/usr/bin/env bash
# Side-by-side benchmark of quillon-cli and the usual command-line peers on a
# generated list of 10,000,000 addresses. Not part of
# ./test.sh.
#
#   bench/compare.sh [TREATMENT...]
#
# Environment:
#   QUILLON_CLI      the quillon-cli to measure (default: that of the release
#                    build, build-release/cli/quillon-cli, built when missing)
#   QUILLON_BENCH_DIR  where the data is cached and outputs go
#                    (default: ${TMPDIR:-/tmp}/quillon-bench)
#   LINES            lines of the input (default 10000000)
#   RUNS             measured runs per command after one warm-up (default 5)
#   MEMORY           group, sort, dedupe: a memory budget (as --memory takes
#                    it, e.g. 64M) given to quillon-cli and, as -S, to sort;
#                    "default" leaves quillon-cli its own and gives sort half
#                    of MemAvailable. A list longer than the budget is
#                    spilled to temporary files in $TMPDIR (or /tmp) by both.
#   QUILLON_GEN_ADDRESSES  the address generator (found by bench/bench-data.sh)
#
# Each treatment runs through quillon-cli and its peer in the same pass,
# alternating, one warm-up pair and then RUNS pairs; the table gives the
# medians of wall time (the shell's clock) and peak RSS (/usr/bin/time -f %M) and the ratio
# quillon / peer against the targets.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
lines=${LINES:-10000000}
runs=${RUNS:-5}
dir=${QUILLON_BENCH_DIR:-${TMPDIR:-/tmp}/quillon-bench}
timebin=/usr/bin/time
export LC_ALL=C

die() { echo "compare.sh: $*" >&2; exit 1; }
[ -x "$timebin" ] || die "$timebin is missing (Debian package 'time')"
. "$here/bench-data.sh"
bench_generator || exit 1
bench_cli || exit 1

bench_data "$dir" "$lines"
# Merge, split and delete read the list with LF ends, as their peers do
# best, and write LF (quillon-cli's default).
input_lf=
for t in "${@:-merge}"; do
  case $t in merge|split|delete) bench_data_lf "$dir" "$lines" ;; esac
done
memory=${MEMORY:-}
qmem=() smem=()
case $memory in
  '') ;;
  default) smem=(-S "$(( $(awk '/^MemAvailable:/ { print $2 }' /proc/meminfo) / 2 ))K") ;;
  *) qmem=(--memory "$memory"); smem=(-S "$memory") ;;
esac
input_bytes=$(stat -c %s "$input")
input_lines=$lines
exclusion_bytes=$(stat -c %s "$exclusion")

work=$dir/run
rm -rf "$work"
mkdir -p "$work"
trap 'rm -rf "$work"' EXIT

# quillon-cli's arguments for each treatment, into the array qargs.
quillon_args() {
  case $1 in
    group|sort|dedupe) qargs=("$1" "${qmem[@]}" -o "$work/q.txt" "$input") ;;
    merge) qargs=(merge -o "$work/q.txt" "$input_lf") ;;
    split) qargs=(split --size 200000 -o "$work/qs/out.txt" "$input_lf") ;;
    exclude) qargs=(exclude --exclusion "$exclusion" -o "$work/q.txt" "$input") ;;
    delete) qargs=(delete --keyword qq -o "$work/q.txt" "$input_lf") ;;
  esac
}
peer_label() {
  case $1 in
    group) echo "sort ${smem[*]:+${smem[*]} }-f -t@ -k2,2" ;;
    sort) echo "sort ${smem[*]:+${smem[*]} }-f" ;;
    dedupe) echo "sort ${smem[*]:+${smem[*]} }-fu" ;;
    merge) echo 'cat' ;;
    split) echo 'split -l 200000' ;;
    exclude) echo 'grep -vixFf' ;;
    delete) echo 'grep -viF qq' ;;
  esac
}
# Runs one command under /usr/bin/time; prints "seconds kilobytes".
measure() {
  local what=$1 t=$2 out=$work/time.txt
  rm -rf "$work/q.txt" "$work/p.txt" "$work/qs" "$work/ps"
  mkdir -p "$work/qs" "$work/ps"
  sync
  # The wall time from the shell's clock (microseconds: %e has only
  # hundredths, too coarse for the filters); the peak from time.
  local t0=$EPOCHREALTIME
  if [ "$what" = quillon ]; then
    quillon_args "$t"
    "$timebin" -f "%e %M" -o "$out" "$cli" "${qargs[@]}" 2>"$work/stderr.txt" ||
      die "quillon-cli $t failed: $(cat "$work/stderr.txt")"
  else
    case $t in
      group) "$timebin" -f "%e %M" -o "$out" sort "${smem[@]}" -f -t@ -k2,2 -o "$work/p.txt" "$input" ;;
      sort) "$timebin" -f "%e %M" -o "$out" sort "${smem[@]}" -f -o "$work/p.txt" "$input" ;;
      dedupe) "$timebin" -f "%e %M" -o "$out" sort "${smem[@]}" -fu -o "$work/p.txt" "$input" ;;
      merge) "$timebin" -f "%e %M" -o "$out" cat "$input_lf" >"$work/p.txt" ;;
      split) (cd "$work/ps" && "$timebin" -f "%e %M" -o "$out" split -l 200000 "$input_lf" out) ;;
      exclude) "$timebin" -f "%e %M" -o "$out" grep -vixFf "$exclusion" "$input" >"$work/p.txt" || [ $? -eq 1 ] ;;
      delete) "$timebin" -f "%e %M" -o "$out" grep -viF qq "$input_lf" >"$work/p.txt" || [ $? -eq 1 ] ;;
    esac
  fi
  local t1=$EPOCHREALTIME
  awk -v a="$t0" -v b="$t1" -v m="$(tail -n 1 "$out" | cut -d ' ' -f 2)" 'BEGIN { printf "%.3f %s\n", b - a, m }'
}
# The bytes of a budget such as 64M (K, M, G: binary units).
budget_bytes() {
  local n=${memory%[KkMmGg]} unit=${memory: -1}
  case $unit in
    K|k) echo $(( n << 10 )) ;;
    M|m) echo $(( n << 20 )) ;;
    G|g) echo $(( n << 30 )) ;;
    *) echo "$memory" ;;
  esac
}
median() { sort -g | awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

# Targets: time ratio, and the memory limit in kB.
# With a budget given, the targets of a list spilled through a 64 MiB budget:
# half of sort's time, and the budget plus 32 MiB.
time_target() {
  case $1 in
    group|sort|dedupe) if [ -n "$memory" ]; then echo 0.5; else echo 0.12; fi ;;
    merge|split|delete) echo 1.3 ;;
    exclude) echo 0.08 ;;
  esac
}
mem_target_kb() {
  case $1 in
    group|sort|dedupe)
      if [ ${#qmem[@]} -gt 0 ]; then
        echo $(( $(budget_bytes) / 1024 + 32 * 1024 ))
      elif [ -n "$memory" ]; then
        echo $(( $(awk '/^MemAvailable:/ { print $2 }' /proc/meminfo) / 2 + 32 * 1024 ))
      else
        echo $(( (input_bytes + 24 * input_lines) / 1024 ))
      fi ;;
    exclude) echo $(( 64 * 1024 + 4 * exclusion_bytes / 1024 )) ;;
    *) echo $(( 64 * 1024 )) ;;
  esac
}
mem_target_text() {
  case $1 in
    group|sort|dedupe) if [ -n "$memory" ]; then echo "≤ budget + 32 MiB"; else echo "≤ input + 24 B a line"; fi ;;
    exclude) echo "≤ 64 MiB + 4 × exclusion" ;;
    *) echo "≤ 64 MiB" ;;
  esac
}

treatments=("$@")
[ ${#treatments[@]} -gt 0 ] || treatments=(group sort dedupe merge split exclude delete)

rows=()
for t in "${treatments[@]}"; do
  echo "== $t: warm-up and $runs runs each, alternating" >&2
  qt=() qm=() pt=() pm=()
  for ((i = 0; i <= runs; i++)); do
    res=$(measure quillon "$t")
    read -r a b <<<"$res"
    res=$(measure peer "$t")
    read -r c e <<<"$res"
    echo "   run $i: quillon ${a}s ${b}kB   peer ${c}s ${e}kB" >&2
    if [ "$i" -gt 0 ]; then qt+=("$a"); qm+=("$b"); pt+=("$c"); pm+=("$e"); fi
  done
  q_time=$(printf '%s\n' "${qt[@]}" | median)
  q_mem=$(printf '%s\n' "${qm[@]}" | median)
  p_time=$(printf '%s\n' "${pt[@]}" | median)
  p_mem=$(printf '%s\n' "${pm[@]}" | median)
  ratio=$(awk -v q="$q_time" -v p="$p_time" 'BEGIN { if (p > 0) printf "%.2f", q / p; else print "inf" }')
  tt=$(time_target "$t")
  mt=$(mem_target_kb "$t")
  t_ok=$(awk -v r="$ratio" -v t="$tt" 'BEGIN { print (r != "inf" && r <= t) ? "yes" : "**no**" }')
  m_ok=$(awk -v m="$q_mem" -v t="$mt" 'BEGIN { print (m <= t) ? "yes" : "**no**" }')
  rows+=("| $t | \`$(peer_label "$t")\` | $p_time s | $q_time s | $ratio (≤ $tt) $t_ok | $((${q_mem%.*} / 1024)) MiB | $(mem_target_text "$t") = $((mt / 1024)) MiB $m_ok | $((${p_mem%.*} / 1024)) MiB |")
done

echo
echo "Input: $input_lines lines, $input_bytes bytes (CR LF; merge, split and delete: the same lines with LF"
echo "ends${input_lf:+, $(stat -c %s "$input_lf") bytes}); exclusion: 87000 lines, $exclusion_bytes bytes;"
echo "medians of $runs runs after a warm-up; $(nproc) CPUs; LC_ALL=C${memory:+; memory budget $memory, spill folder ${TMPDIR:-/tmp}}."
echo
echo "| treatment | peer (LC_ALL=C) | peer time | quillon time | time ratio (target) | quillon peak | memory target | peer peak |"
echo "|---|---|---|---|---|---|---|---|"
printf '%s\n' "${rows[@]}"
