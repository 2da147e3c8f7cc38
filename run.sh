#!/usr/bin/env bash
# Installs what is missing, builds the release build (preset release, in
# build-release) and starts Quillon.
# Arguments are passed to the program.
set -euo pipefail
cd "$(dirname "$0")"

./scripts/install-deps.sh
cmake --preset release >/dev/null
cmake --build --preset release

app=build-release/app/quillon
cli=build-release/cli/quillon-cli
if [ -x "$app" ] && { [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ] || [ -n "${QT_QPA_PLATFORM:-}" ]; }; then
  exec "$app" "$@"
fi
if [ -x "$app" ]; then
  echo "Built $app, but there is no display to show its window (DISPLAY is not set)." >&2
  echo "Start it from a desktop session, or use the command line: $cli --help" >&2
else
  echo "The window is not part of this build; the command line is $cli:" >&2
fi
"$cli" --help
