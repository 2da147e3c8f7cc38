# The benchmarks' generated data, and the one place that finds the address
# generator: $QUILLON_GEN_ADDRESSES when set, else gen_addresses.py among
# the shared tools beside the repository (<repo>/../shared/tools); and the
# one place that finds the quillon-cli they measure.
#
# Sourced by the benchmark scripts:
#   bench_cli                        sets $cli: $QUILLON_CLI when set, else the
#                                    release build's, built when missing; or
#                                    fails naming where it looked
#   bench_generator                  sets $gen, or fails naming where it looked
#   bench_list FILE LINES SEED [lf]  generates FILE once (with lf, every line
#                                    ends with LF)
#   bench_data DIR LINES             generates the shared address list and
#                                    exclusion file once; sets $input and
#                                    $exclusion
# Run by the C++ benchmarks:
#   bench-data.sh list FILE LINES SEED [lf]

bench_repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

bench_cli() {
  cli=${QUILLON_CLI:-$bench_repo/build-release/cli/quillon-cli}
  if [ ! -x "$cli" ] && [ -z "${QUILLON_CLI:-}" ]; then
    echo "building quillon-cli (preset release) in $bench_repo/build-release" >&2
    (cd "$bench_repo" && cmake --preset release >/dev/null && cmake --build --preset release --target quillon-cli >/dev/null)
  fi
  [ -x "$cli" ] && return 0
  echo "quillon-cli not found: $cli" >&2
  return 1
}

bench_generator() {
  if [ -n "${QUILLON_GEN_ADDRESSES:-}" ]; then
    gen=$QUILLON_GEN_ADDRESSES
    [ -f "$gen" ] && return 0
    echo "address generator not found: QUILLON_GEN_ADDRESSES names $gen, which is no file" >&2
    return 1
  fi
  gen=$bench_repo/../shared/tools/gen_addresses.py
  [ -f "$gen" ] && return 0
  echo "address generator not found: looked for $gen (set QUILLON_GEN_ADDRESSES to its path)" >&2
  return 1
}

bench_list() {
  local file=$1 lines=$2 seed=$3 ends=${4:-}
  [ -f "$file" ] && return 0
  bench_generator || return 1
  mkdir -p "$(dirname "$file")"
  echo "generating $lines lines (seed $seed${ends:+, LF ends}) into $file" >&2
  if [ "$ends" = lf ]; then
    # CR LF and a lone CR become LF.
    python3 "$gen" "$lines" "$seed" |
      python3 -c 'import sys; d = sys.stdin.buffer.read(); sys.stdout.buffer.write(d.replace(b"\r\n", b"\n").replace(b"\r", b"\n"))' |
      head -n "$lines" >"$file.tmp"
  else
    python3 "$gen" "$lines" "$seed" >"$file.tmp"
  fi || { rm -f "$file.tmp"; echo "generating $file failed" >&2; return 1; }
  mv "$file.tmp" "$file"
}

bench_data() {
  local dir=$1 lines=$2
  input=$dir/input-$lines-7.txt
  exclusion=$dir/exclusion-87000-2-lf.txt
  bench_list "$input" "$lines" 7 || return 1
  bench_list "$exclusion" 87000 2 lf || return 1
}

# The same list with LF line ends (the filters' peers are measured on it).
bench_data_lf() {
  local dir=$1 lines=$2
  input_lf=$dir/input-$lines-7-lf.txt
  bench_list "$input_lf" "$lines" 7 lf
}

if [ "${BASH_SOURCE[0]}" = "$0" ]; then
  set -euo pipefail
  case ${1:-} in
    list) shift; bench_list "$@" ;;
    *) echo "usage: bench-data.sh list FILE LINES SEED [lf]" >&2; exit 2 ;;
  esac
fi
