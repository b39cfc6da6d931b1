#!/usr/bin/env bash
# Builds the Debian package zentavo_<version>_amd64.deb into build/package (CPack) and checks
# what it installs (scripts/checkpackage.sh).
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
build="${ZENTAVO_BUILD_DIR:-$here/build}"
"$here/scripts/build.sh" zentavo zentavo-seed
rm -rf "$build/package"
(cd "$build" && cpack -G DEB -B "$build/package" >"$build/cpack.log" 2>&1) || {
    cat "$build/cpack.log"
    exit 1
}
version="$(sed -n 's/^project(zentavo VERSION \([0-9.]*\).*/\1/p' "$here/CMakeLists.txt")"
deb="$build/package/zentavo_${version}_amd64.deb"
"$here/scripts/checkpackage.sh" "$deb" "$version"
echo "$deb"
