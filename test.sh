#!/usr/bin/env bash
# Installs what is missing, builds the development build (preset dev) and
# runs every test once. GUI tests run headless.
#   ./test.sh           the development build and its tests
#   ./test.sh --full    then every test again built with AddressSanitizer
#                       and UndefinedBehaviorSanitizer (preset asan), the
#                       fuzz targets (scripts/fuzz-smoke.sh) and the Debian
#                       package, made and checked (scripts/package.sh)
set -euo pipefail
cd "$(dirname "$0")"

full=0
case ${1:-} in
  '') ;;
  --full) full=1 ;;
  *) echo "usage: ./test.sh [--full]" >&2; exit 2 ;;
esac

./scripts/install-deps.sh

# Many tests spend most of their time waiting on a child process
# (quillon-cli, a killed run) or on the disk, not on a CPU, so twice as many
# run at once as there are CPUs. On 2 CPUs shared with other builds the
# suite took 132 s at -j2, 73 to 131 s at -j4 and 60 to 98 s at -j8.
tests_at_once=$(( 2 * $(nproc) ))

echo "== development build (preset dev)"
cmake --preset dev >/dev/null
cmake --build --preset dev
ctest --preset dev -j"$tests_at_once"

if [ "$full" -eq 1 ]; then
  echo "== sanitizer build (preset asan: ASan + UBSan)"
  cmake --preset asan >/dev/null
  cmake --build --preset asan
  ctest --preset asan -j"$tests_at_once"

  echo "== fuzz targets (the saved corpus, then a while each)"
  ./scripts/fuzz-smoke.sh

  echo "== Debian package (from the development build)"
  ./scripts/package.sh dev
fi
echo "== all tests passed"
