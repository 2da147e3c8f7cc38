#!/usr/bin/env bash
# Takes the picture of the tidying page shown in README.md (docs/screenshot.png):
# builds the window and shows it on a virtual X display (Xvfb).
#   scripts/screenshot.sh [OUTPUT.png]
set -euo pipefail
cd "$(dirname "$0")/.."
out=${1:-docs/screenshot.png}
build=${QUILLON_SCREENSHOT_BUILD:-build-screenshot}

./scripts/install-deps.sh
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUILLON_TESTS=OFF -DQUILLON_BENCH=OFF >/dev/null
cmake --build "$build" --target quillon-screenshot -j"$(nproc)"

mkdir -p "$(dirname "$out")"
# The window itself never needs the sandbox switch: its update page is not
# created for the picture.
unset QT_QPA_PLATFORM
xvfb-run --auto-servernum --server-args="-screen 0 1024x768x24" \
  "$build/app/quillon-screenshot" "$out"
echo "wrote $out"
