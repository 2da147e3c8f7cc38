#!/usr/bin/env bash
# quillon-cli in pipelines against cat, on a generated list of 10,000,000
# LF lines: the time of `merge | wc -l` against `cat | wc -l` (target
# 1.3 ×), the time to the first line of `merge | head -1` (target 50 ms),
# and the peak memory of merge into a pipe (target 20 MiB). Not part of
# ./test.sh.
#
#   bench/pipes.sh
#
# Environment:
#   QUILLON_CLI        the quillon-cli to measure (default: the release build's,
#                      build-release/cli/quillon-cli, built when missing)
#   QUILLON_BENCH_DIR  where the data is cached (default ${TMPDIR:-/tmp}/quillon-bench)
#   LINES              lines of the input (default 10000000)
#   RUNS               measured rounds after one warm-up (default 5)
#
# Each round runs every command once, in turn; the table gives medians.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
lines=${LINES:-10000000}
runs=${RUNS:-5}
dir=${QUILLON_BENCH_DIR:-${TMPDIR:-/tmp}/quillon-bench}
timebin=/usr/bin/time
export LC_ALL=C

die() { echo "pipes.sh: $*" >&2; exit 1; }
[ -x "$timebin" ] || die "$timebin is missing (Debian package 'time')"
. "$here/bench-data.sh"
bench_generator || exit 1
bench_cli || exit 1

mkdir -p "$dir"
input=$dir/input-$lines-7-lf.txt
bench_list "$input" "$lines" 7 lf

# Wall seconds of a pipeline, from bash's own clock.
seconds() {
  local start end
  start=$(date +%s%N)
  bash -c "$1" >/dev/null 2>&1
  end=$(date +%s%N)
  awk -v a="$start" -v b="$end" 'BEGIN { printf "%.4f", (b - a) / 1e9 }'
}
median() { sort -g | awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

cat_wc="cat '$input' | wc -l"
merge_wc="'$cli' merge '$input' 2>/dev/null | wc -l"
cat_head="cat '$input' | head -n 1"
merge_head="'$cli' merge '$input' 2>/dev/null | head -n 1"
declare -A t=()
peaks=""
for ((i = 0; i <= runs; i++)); do
  row=()
  for name in cat_wc merge_wc cat_head merge_head; do
    s=$(seconds "${!name}")
    row+=("$name $s")
    [ "$i" -gt 0 ] && t[$name]+="$s "
  done
  "$timebin" -f "%M" -o "$dir/pipes-peak" "$cli" merge "$input" 2>/dev/null | cat >/dev/null
  [ "$i" -gt 0 ] && peaks+="$(tail -n 1 "$dir/pipes-peak") "
  echo "   round $i: ${row[*]}" >&2
done

m() { printf '%s\n' ${t[$1]} | median; }
peak_kb=$(printf '%s\n' $peaks | median)
echo
echo "Input: $lines LF lines, $(stat -c %s "$input") bytes; medians of $runs rounds after a warm-up; $(nproc) CPUs;"
echo "load average when done: $(cut -d ' ' -f 1-3 /proc/loadavg)."
echo
echo "| measure | quillon-cli | cat | ratio | target |"
echo "|---|---|---|---|---|"
awk -v q="$(m merge_wc)" -v c="$(m cat_wc)" 'BEGIN { printf "| `merge \\| wc -l` | %.3f s | %.3f s | %.2f | ≤ 1.3 |\n", q, c, q / c }'
awk -v q="$(m merge_head)" -v c="$(m cat_head)" 'BEGIN { printf "| `merge \\| head -1`, to its end | %.0f ms | %.0f ms | | ≤ 50 ms |\n", q * 1000, c * 1000 }'
awk -v k="$peak_kb" 'BEGIN { printf "| peak memory of merge into a pipe | %.1f MiB | | | ≤ 20 MiB |\n", k / 1024 }'
