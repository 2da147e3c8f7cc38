#!/usr/bin/env bash
# dedupe --keep-order on the generated list of 10,000,000 addresses, timed
# with farm-bench against the sorting dedupe and against the usual awk line
# (awk '!seen[tolower($0)]++'). Not part of ./test.sh.
#
#   bench/keep-order.sh
#
# Environment:
#   QUILLON_CLI        the quillon-cli to measure (default: that of the release
#                      build, build-release/cli/quillon-cli, built when missing)
#   QUILLON_BENCH_DIR  where the data is cached and outputs go
#                      (default: ${TMPDIR:-/tmp}/quillon-bench, shared with compare.sh)
#   LINES              lines of the input (default 10000000)
#   RUNS               measured runs of each command (default 3)
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
lines=${LINES:-10000000}
runs=${RUNS:-3}
dir=${QUILLON_BENCH_DIR:-${TMPDIR:-/tmp}/quillon-bench}
export LC_ALL=C

command -v farm-bench >/dev/null || { echo "keep-order.sh: farm-bench is missing" >&2; exit 1; }

. "$here/bench-data.sh"
bench_cli || exit 1
bench_generator || exit 1
bench_data "$dir" "$lines"
work=$dir/keep-order
mkdir -p "$work"
trap 'rm -rf "$work"' EXIT

echo "== dedupe --keep-order (A) against dedupe (B)"
farm-bench -n "$runs" --timeout 600 --vs "$cli dedupe -o $work/sorted.txt $input" -- \
  "$cli" dedupe --keep-order -o "$work/kept.txt" "$input"
echo "== dedupe --keep-order (A) against awk '!seen[tolower(\$0)]++' (B)"
farm-bench -n "$runs" --timeout 600 --vs "sh -c 'exec awk \"!seen[tolower(\\\$0)]++\" $input >$work/awk.txt'" -- \
  "$cli" dedupe --keep-order -o "$work/kept.txt" "$input"
