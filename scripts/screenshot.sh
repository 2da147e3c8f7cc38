#!/usr/bin/env bash
# Takes the pictures shown in README.md: the tidying page (docs/screenshot.png)
# and the further treatments page (the same name with "-more" before ".png"):
# builds the window in the release build (preset release) and shows it on a
# virtual X display (Xvfb).
#   scripts/screenshot.sh [OUTPUT.png]
set -euo pipefail
cd "$(dirname "$0")/.."
out=${1:-docs/screenshot.png}
more=${out%.png}-more.png
build=${QUILLON_SCREENSHOT_BUILD:-build-release}

if [ "$build" = build-release ]; then
  ./scripts/install-deps.sh
  cmake --preset release >/dev/null
  cmake --build --preset release --target quillon-screenshot
else  # another configured build, such as build (preset dev)
  cmake --build "$build" --target quillon-screenshot
fi

mkdir -p "$(dirname "$out")"
# The window itself never needs the sandbox switch: its update page is not
# created for the picture.
unset QT_QPA_PLATFORM
for page in 0 3; do
  target=$out
  [ "$page" = 3 ] && target=$more
  xvfb-run --auto-servernum --server-args="-screen 0 1024x768x24" \
    "$build/app/quillon-screenshot" "$target" "$page"
  echo "wrote $target"
done
