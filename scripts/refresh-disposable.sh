#!/usr/bin/env bash
# Refreshes third_party/disposable-email-domains from the npm package
# disposable-email-domains at the version pinned in its VERSION file (or the
# one given), with npm and node:
#   domains.txt  the package's exact and wildcard domains together, one a
#                line, in the form clean compares them (lower case, IDNA
#                A-labels), sorted bytewise, each once;
#   LICENSE      the package's licence, as its read-me states it;
#   VERSION      the version taken.
# The build embeds domains.txt (tidy/CMakeLists.txt).
#   scripts/refresh-disposable.sh [VERSION]
set -euo pipefail
cd "$(dirname "$0")/.."
dest=third_party/disposable-email-domains
version=${1:-$(cat "$dest/VERSION")}
command -v npm >/dev/null || { echo "refresh-disposable.sh: npm is missing" >&2; exit 1; }
command -v node >/dev/null || { echo "refresh-disposable.sh: node is missing" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
(cd "$work" && npm pack --silent "disposable-email-domains@$version" >/dev/null && tar xzf ./*.tgz)
pkg=$work/package
got=$(node -p "require('$pkg/package.json').version")
[ "$got" = "$version" ] || { echo "refresh-disposable.sh: npm gave version $got, not $version" >&2; exit 1; }
licence=$(node -p "require('$pkg/package.json').license")
[ "$licence" = MIT ] || { echo "refresh-disposable.sh: the package's licence is now $licence" >&2; exit 1; }

# UTS #46 through node's URL parser: the same A-labels libidn2 gives.
node -e '
const url = require("url");
const [index, wildcard] = process.argv.slice(1).map(f => require(f));
const out = new Set();
for (const d of index.concat(wildcard)) {
  const a = url.domainToASCII(String(d).trim().toLowerCase().replace(/\.$/, ""));
  if (!a || !/^[a-z0-9.-]+$/.test(a)) { console.error("passed over: " + d); continue; }
  out.add(a);
}
process.stdout.write([...out].join("\n") + "\n");
' "$pkg/index.json" "$pkg/wildcard.json" | LC_ALL=C sort -u >"$work/domains.txt"

{
  echo "disposable-email-domains $version (npm), MIT licence; the package's"
  echo "read-me states it so:"
  echo
  sed -n '/^# License/,$p' "$pkg/Readme.md" | sed '1d'
} >"$work/LICENSE"

mkdir -p "$dest"
mv "$work/domains.txt" "$dest/domains.txt"
mv "$work/LICENSE" "$dest/LICENSE"
echo "$version" >"$dest/VERSION"
echo "$dest: $(wc -l <"$dest/domains.txt") domains of disposable-email-domains $version" >&2
