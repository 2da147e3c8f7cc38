# Sourced by the benchmark scripts: generates, once, the address list and
# the exclusion file they share, and sets $input and $exclusion.
#   bench_data DIR LINES GENERATOR
bench_data() {
  local dir=$1 lines=$2 gen=$3
  mkdir -p "$dir"
  input=$dir/input-$lines-7.txt
  exclusion=$dir/exclusion-87000-2-lf.txt
  if [ ! -f "$input" ]; then
    echo "generating $lines lines (seed 7) into $input" >&2
    python3 "$gen" "$lines" 7 >"$input.tmp"
    mv "$input.tmp" "$input"
  fi
  if [ ! -f "$exclusion" ]; then
    echo "generating the exclusion file (87,000 lines of seed 2, LF ends)" >&2
    python3 "$gen" 87000 2 |
      python3 -c 'import sys; d = sys.stdin.buffer.read(); sys.stdout.buffer.write(d.replace(b"\r\n", b"\n").replace(b"\r", b"\n"))' |
      head -n 87000 >"$exclusion.tmp"
    mv "$exclusion.tmp" "$exclusion"
  fi
}
