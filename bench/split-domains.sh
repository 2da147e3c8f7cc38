#!/usr/bin/env bash
# split --by-domain into many files, timed: one line each for 10,000,
# 40,000 and 100,000 distinct domains. Each file is held open, unnamed,
# until the last is written, so a size needs as many descriptors as it has
# domains: quillon-cli raises its limit of open files to the hard one, and a
# size past `ulimit -Hn` is reported and skipped (the split would fail
# before it writes). tidy_bench's SplitByDomain measures the same sizes
# through named temporary files too. Not part of ./test.sh.
#
#   bench/split-domains.sh
#
# Environment:
#   QUILLON_CLI        the quillon-cli to measure (default: that of the release
#                      build, build-release/cli/quillon-cli, built when missing)
#   QUILLON_BENCH_DIR  where the lists and outputs go
#                      (default: ${TMPDIR:-/tmp}/quillon-bench)
#   DOMAINS            the sizes (default "10000 40000 100000")
#   RUNS               measured runs of each size (default 3)
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
sizes=${DOMAINS:-10000 40000 100000}
runs=${RUNS:-3}
dir=${QUILLON_BENCH_DIR:-${TMPDIR:-/tmp}/quillon-bench}
export LC_ALL=C

. "$here/bench-data.sh"
bench_cli || exit 1

work=$dir/split-domains
mkdir -p "$work"
trap 'rm -rf "$work"' EXIT
hard=$(ulimit -Hn)

for n in $sizes; do
  if [ "$hard" != unlimited ] && [ "$n" -gt $((hard - 64)) ]; then
    echo "$n domains: skipped, the hard limit of open files is $hard"
    continue
  fi
  list=$work/list-$n.txt
  awk -v n="$n" 'BEGIN { for (i = 0; i < n; i++) printf "u@d%d.example.com\r\n", i }' >"$list"
  best=
  for ((r = 0; r < runs; r++)); do
    rm -rf "$work/out" && mkdir "$work/out"
    start=$(date +%s%N)
    "$cli" split --by-domain -o "$work/out/o.txt" "$list" 2>/dev/null
    ms=$((($(date +%s%N) - start) / 1000000))
    if [ -z "$best" ] || [ "$ms" -lt "$best" ]; then best=$ms; fi
  done
  echo "$n domains: best of $runs runs $best ms"
done
