#!/usr/bin/env bash
# Makes the Debian package with CPack from the release build, lists its
# control data and contents, and checks them: both programs, the desktop
# entry (valid, without hints), the icons, dependencies computed from the
# binaries, and quillon-cli running from the unpacked package.
#   scripts/package.sh [BUILD_DIR]
# BUILD_DIR defaults to build-release, configured as a release build when it
# is new; an existing build folder is packaged as it is configured.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-release}

./scripts/install-deps.sh
if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUILLON_TESTS=OFF -DQUILLON_BENCH=OFF >/dev/null
fi
cmake --build "$build" -j"$(nproc)" --target quillon quillon-cli quillon_icons
rm -f "$build"/quillon_*.deb
(cd "$build" && cpack -G DEB >/dev/null)
debs=("$build"/quillon_*.deb)
deb=${debs[0]}
[ -f "$deb" ] || { echo "error: cpack made no quillon_*.deb in $build" >&2; exit 1; }

echo "== $deb"
dpkg-deb --info "$deb"
echo "== contents"
dpkg-deb --contents "$deb"

fail=0
contents=$(dpkg-deb --contents "$deb" | awk '{print $6}')
expected=(
  ./usr/bin/quillon
  ./usr/bin/quillon-cli
  ./usr/share/applications/quillon.desktop
  ./usr/share/icons/hicolor/scalable/apps/quillon.svg
)
for size in 16 32 48 64 128 256; do
  expected+=("./usr/share/icons/hicolor/${size}x${size}/apps/quillon.png")
done
for path in "${expected[@]}"; do
  grep -qxF "$path" <<<"$contents" || { echo "error: $deb lacks $path" >&2; fail=1; }
done

depends=$(dpkg-deb --field "$deb" Depends)
for lib in libc6 libstdc++6 libqt6core6 libqt6widgets6 qt6-qpa-plugins; do
  grep -q "\b$lib\b" <<<"$depends" || { echo "error: Depends lacks $lib: $depends" >&2; fail=1; }
done

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
dpkg-deb --extract "$deb" "$scratch"
"$scratch/usr/bin/quillon-cli" --version || { echo "error: the packaged quillon-cli does not run" >&2; fail=1; }
for size in 16 32 48 64 128 256; do
  png="$scratch/usr/share/icons/hicolor/${size}x${size}/apps/quillon.png"
  python3 - "$png" "$size" <<'PY' || { echo "error: $png is not a ${size}x${size} PNG" >&2; fail=1; }
import struct, sys
head = open(sys.argv[1], "rb").read(24)
size = int(sys.argv[2])
sys.exit(0 if head[:8] == b"\x89PNG\r\n\x1a\n" and struct.unpack(">II", head[16:24]) == (size, size) else 1)
PY
done
hints=$(desktop-file-validate "$scratch/usr/share/applications/quillon.desktop" 2>&1) || fail=1
[ -z "$hints" ] || { echo "error: desktop-file-validate: $hints" >&2; fail=1; }

[ "$fail" -eq 0 ] || exit 1
echo "package ok: $deb"
