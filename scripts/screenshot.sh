#!/usr/bin/env bash
# Takes the picture of the tidying page shown in README.md (docs/screenshot.png):
# builds the window in the release build (preset release) and shows it on a
# virtual X display (Xvfb).
#   scripts/screenshot.sh [OUTPUT.png]
set -euo pipefail
cd "$(dirname "$0")/.."
out=${1:-docs/screenshot.png}
build=build-release

./scripts/install-deps.sh
cmake --preset release >/dev/null
cmake --build --preset release --target quillon-screenshot

mkdir -p "$(dirname "$out")"
# The window itself never needs the sandbox switch: its update page is not
# created for the picture.
unset QT_QPA_PLATFORM
xvfb-run --auto-servernum --server-args="-screen 0 1024x768x24" \
  "$build/app/quillon-screenshot" "$out"
echo "wrote $out"
