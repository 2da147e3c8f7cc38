#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: once in a normal
# build and once built with AddressSanitizer and UndefinedBehaviorSanitizer,
# then the fuzz targets for a short while, then makes and checks the Debian
# package (scripts/package.sh). GUI tests run headless.
set -euo pipefail
cd "$(dirname "$0")"
root=$(pwd)

./scripts/install-deps.sh

jobs=$(nproc)
export QT_QPA_PLATFORM=offscreen
export CTEST_OUTPUT_ON_FAILURE=1

echo "== normal build"
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUILLON_WERROR=ON >/dev/null
cmake --build build -j"$jobs"
ctest --test-dir build -j"$jobs" --timeout 600

echo "== sanitizer build (ASan + UBSan)"
# Line tables only (-g1): the sanitizers' reports name files and lines,
# and the build spends less on debug information. (-O1 was tried: its
# tests ran 75 s faster here, its build 180 s slower.)
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG=-g1 -DQUILLON_SANITIZE=ON \
  -DQUILLON_BENCH=OFF -DQUILLON_WERROR=ON >/dev/null
cmake --build build-asan -j"$jobs"
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:strict_string_checks=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export LSAN_OPTIONS="suppressions=$root/tests/lsan.supp:print_suppressions=0"
ctest --test-dir build-asan -j"$jobs" --timeout 900

if [ -x scripts/fuzz-smoke.sh ]; then
  echo "== fuzz targets (short runs and the saved corpus)"
  ./scripts/fuzz-smoke.sh
fi
echo "== Debian package (CPack, from the normal build)"
./scripts/package.sh build
echo "== all tests passed"
