#!/usr/bin/env bash
# clean with every option against merge on a generated list of 10,000,000
# addresses, both through the engine (bench/clean_driver.cpp). Not part of
# ./test.sh.
#
#   bench/clean.sh
#
# Environment:
#   CLEAN_DRIVER       the clean_driver to measure (default: build-clean-rel/bench/clean_driver,
#                      built as Release when missing)
#   QUILLON_BENCH_DIR  where the data is cached and outputs go
#                      (default: ${TMPDIR:-/tmp}/quillon-bench, shared with compare.sh)
#   LINES              lines of the input (default 10000000)
#   RUNS               measured runs per command after one warm-up (default 5)
#
# The commands run in turn, one warm-up round and then RUNS rounds; the
# table gives the medians of wall time and peak RSS (/usr/bin/time -f
# "%e %M"), the ratio to merge against its target (1.5), and the peak less
# what the disposable set takes (its index and its text) against 32 MiB.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
repo=$(cd "$here/.." && pwd)
lines=${LINES:-10000000}
runs=${RUNS:-5}
dir=${QUILLON_BENCH_DIR:-${TMPDIR:-/tmp}/quillon-bench}
driver=${CLEAN_DRIVER:-$repo/build-clean-rel/bench/clean_driver}
timebin=/usr/bin/time
export LC_ALL=C

die() { echo "clean.sh: $*" >&2; exit 1; }
[ -x "$timebin" ] || die "$timebin is missing (Debian package 'time')"
. "$here/bench-data.sh"
bench_generator || exit 1

if [ ! -x "$driver" ]; then
  [ -z "${CLEAN_DRIVER:-}" ] || die "clean_driver not found: $driver"
  echo "building clean_driver (Release) in $repo/build-clean-rel" >&2
  cmake -S "$repo" -B "$repo/build-clean-rel" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DQUILLON_GUI=OFF -DQUILLON_TESTS=OFF -DQUILLON_BENCH=ON >/dev/null
  cmake --build "$repo/build-clean-rel" --target clean_driver >/dev/null
  [ -x "$driver" ] || die "clean_driver not found: $driver"
fi

bench_data "$dir" "$lines"
work=$dir/clean
rm -rf "$work"
mkdir -p "$work"
trap 'rm -rf "$work"' EXIT

all=(--fix-domains --drop-roles --drop-disposable)
labels=("merge" "clean, no option" "clean, every option" "clean, every option, --removed and --report")
commands=(0 1 2 3)
args_of() {
  case $1 in
    0) args=(merge "$input" "$work/out.txt") ;;
    1) args=(clean "$input" "$work/out.txt") ;;
    2) args=(clean "$input" "$work/out.txt" "${all[@]}") ;;
    3) args=(clean "$input" "$work/out.txt" "${all[@]}" --removed "$work/removed.txt" --report "$work/report.tsv") ;;
  esac
}
# Runs one command under /usr/bin/time; prints "seconds kilobytes cpu-seconds".
measure() {
  args_of "$1"
  rm -f "$work"/*.txt "$work"/*.tsv
  sync
  "$timebin" -f "%e %M %U %S" -o "$work/time" "$driver" "${args[@]}" 2>"$work/stderr" ||
    die "clean_driver ${args[*]} failed: $(cat "$work/stderr")"
  tail -n 1 "$work/time" | awk '{ print $1, $2, $3 + $4 }'
}
median() { sort -g | awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

declare -a times mems cpus
for c in "${commands[@]}"; do times[$c]=""; mems[$c]=""; cpus[$c]=""; done
for ((i = 0; i <= runs; i++)); do
  for c in "${commands[@]}"; do
    read -r t m u <<<"$(measure "$c")"
    echo "   run $i: ${labels[$c]}: ${t}s ${m}kB, CPU ${u}s" >&2
    if [ "$i" -gt 0 ]; then times[$c]+="$t "; mems[$c]+="$m "; cpus[$c]+="$u "; fi
  done
done
# What the disposable set takes, from the driver's last clean run.
args_of 2
"$driver" "${args[@]}" 2>"$work/stderr"
set_kb=$(awk '/^disposable set:/ { print $(NF - 4) + $(NF - 1) }' "$work/stderr")
cat "$work/stderr" >&2

merge_time=$(printf '%s\n' ${times[0]} | median)
echo
echo "Input: $lines lines, $(stat -c %s "$input") bytes; medians of $runs runs after a warm-up; $(nproc) CPUs;"
echo "load average when done: $(cut -d ' ' -f 1-3 /proc/loadavg). The disposable set: ${set_kb} KiB (index and text)."
echo
echo "| run | time | ratio to merge (target ≤ 1.5) | CPU (user + system) | peak | peak less the disposable set (target ≤ 32 MiB) |"
echo "|---|---|---|---|---|---|"
for c in "${commands[@]}"; do
  t=$(printf '%s\n' ${times[$c]} | median)
  m=$(printf '%s\n' ${mems[$c]} | median)
  u=$(printf '%s\n' ${cpus[$c]} | median)
  ratio=$(awk -v q="$t" -v p="$merge_time" 'BEGIN { printf "%.2f", q / p }')
  if [ "$c" -eq 0 ]; then
    echo "| ${labels[$c]} | $t s | | $u s | $((${m%.*} / 1024)) MiB | |"
  else
    ok=$(awk -v r="$ratio" 'BEGIN { print (r <= 1.5) ? "yes" : "**no**" }')
    # Without drop-disposable the set is not built.
    set_here=$set_kb
    [ "$c" -eq 1 ] && set_here=0
    beside=$(( (${m%.*} - set_here) / 1024 ))
    mok=$([ "$beside" -le 32 ] && echo yes || echo "**no**")
    echo "| ${labels[$c]} | $t s | $ratio $ok | $u s | $((${m%.*} / 1024)) MiB | $beside MiB $mok |"
  fi
done
