#!/usr/bin/env bash
# The soak (by hand, not part of ./test.sh): every treatment in turn on
# 10,000,000 generated lines, in one process (bench/soak_driver), ROUNDS
# times, under /usr/bin/time. After every run the driver prints the run's
# peak resident memory and what stays resident after it, to show that
# memory returns after each run and does not grow from run to run.
#
#   bench/soak.sh
#
# Environment:
#   LINES              lines of the input (default 10000000)
#   ROUNDS             times every treatment runs (default 2)
#   QUILLON_BENCH_DIR  where the data is cached and outputs go
#                      (default: ${TMPDIR:-/tmp}/quillon-bench, shared with compare.sh)
#   QUILLON_GEN_ADDRESSES  the address generator (found by bench/bench-data.sh)
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
repo=$(cd "$here/.." && pwd)
lines=${LINES:-10000000}
rounds=${ROUNDS:-2}
dir=${QUILLON_BENCH_DIR:-${TMPDIR:-/tmp}/quillon-bench}
build=$repo/build-release
timebin=/usr/bin/time

die() { echo "soak.sh: $*" >&2; exit 1; }
[ -x "$timebin" ] || die "$timebin is missing (Debian package 'time')"
. "$here/bench-data.sh"
bench_generator || exit 1

echo "building soak_driver (preset release) in $build" >&2
(cd "$repo" && cmake --preset release >/dev/null && cmake --build --preset release --target soak_driver >/dev/null)
driver=$build/bench/soak_driver

bench_data "$dir" "$lines"

work=$dir/soak
rm -rf "$work"
trap 'rm -rf "$work"' EXIT
"$timebin" -f "whole process: %e s wall, %U s user, %S s system (its peak is that of the last run: the driver resets it before each)" \
  "$driver" "$input" "$exclusion" "$work" "$rounds"
