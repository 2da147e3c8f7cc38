#!/usr/bin/env bash
# Makes the Debian package with CPack from a build, lists its control data
# and contents, and checks them: both programs and their manual pages,
# quillon-cli's bash completion, the desktop entry (valid, without hints),
# the icons, the copyright file and a changelog of the package's version,
# the dependencies (computed from the binaries, and the ones no library
# names), quillon-cli running from the unpacked package, and lintian with no
# error and no warning.
#   scripts/package.sh [PRESET]
# PRESET is the build to package: release (the default, in build-release),
# or dev (./test.sh --full packages the build it tested).
set -euo pipefail
cd "$(dirname "$0")/.."
preset=${1:-release}

./scripts/install-deps.sh
cmake --preset "$preset" >/dev/null
cmake --build --preset "$preset"
cpack_log=$(cpack --preset "$preset") || { echo "$cpack_log" >&2; exit 1; }
deb=$(sed -n 's/^CPack: - package: \(.*\.deb\) generated\.$/\1/p' <<<"$cpack_log")
[ -f "$deb" ] || { echo "$cpack_log" >&2; echo "error: cpack made no package" >&2; exit 1; }

echo "== $deb"
dpkg-deb --info "$deb"
echo "== contents"
dpkg-deb --contents "$deb"

fail=0
contents=$(dpkg-deb --contents "$deb" | awk '{print $6}')
expected=(
  ./usr/bin/quillon
  ./usr/bin/quillon-cli
  ./usr/share/man/man1/quillon.1.gz
  ./usr/share/man/man1/quillon-cli.1.gz
  ./usr/share/bash-completion/completions/quillon-cli
  ./usr/share/doc/quillon/copyright
  ./usr/share/doc/quillon/changelog.gz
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
for dep in libc6 libstdc++6 libqt6core6 libqt6widgets6 qt6-qpa-plugins zlib1g libbz2-1.0 liblzma5 libzstd1 \
    'fonts-noto-cjk | fonts-wqy-microhei | fonts-arphic-ukai'; do
  grep -qF "$dep" <<<"$depends" || { echo "error: Depends lacks $dep: $depends" >&2; fail=1; }
done
recommends=$(dpkg-deb --field "$deb" Recommends)
for dep in qt6-translations-l10n qt6-wayland; do
  grep -qw "$dep" <<<"$recommends" || { echo "error: Recommends lacks $dep: $recommends" >&2; fail=1; }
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

# The changelog's latest entry is kept by hand (docs/debian/changelog.in):
# a new version needs an entry of its own.
version=$(dpkg-deb --field "$deb" Version)
gunzip -c "$scratch/usr/share/doc/quillon/changelog.gz" >"$scratch/changelog"
logged=$(dpkg-parsechangelog -l "$scratch/changelog" -S Version)
[ "$logged" = "$version" ] || {
  echo "error: the changelog's latest entry is for $logged, the package is $version (docs/debian/changelog.in)" >&2
  fail=1
}

echo "== lintian"
lintian --fail-on error,warning "$deb" || { echo "error: lintian reports errors or warnings (above)" >&2; fail=1; }

[ "$fail" -eq 0 ] || exit 1
echo "package ok: $deb"
