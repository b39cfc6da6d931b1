#!/usr/bin/env bash
# Checks a built package without installing it system-wide: unpacks it into a throwaway root
# (dpkg -x) and looks at what a studio's machine would get.
#   scripts/checkpackage.sh zentavo_<version>_amd64.deb <version>
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
deb="$1"
version="$2"
root="$(mktemp -d)"
trap 'rm -rf "$root"' EXIT
faults=0
fault() {
    echo "package: $*" >&2
    faults=$((faults + 1))
}

[ -f "$deb" ] || { echo "package: no $deb" >&2; exit 1; }
field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = zentavo ] || fault "package name $(field Package)"
[ "$(field Version)" = "$version" ] || fault "version $(field Version), not $version"
[ "$(field Architecture)" = amd64 ] || fault "architecture $(field Architecture)"
depends="$(field Depends)"
# What the program cannot start without: Qt, the SQLite driver Qt loads, the libraries of the
# imports, exports and barcodes, and the Chinese fonts.
for p in libqt6widgets6 libqt6sql6 libqt6sql6-sqlite libqt6printsupport6 libqt6svg6 \
    libsqlite3-0 libfreexl1 libxlsxwriter libzint libsodium libicu zlib1g fonts-noto-cjk; do
    grep -Eq "(^|, )$p[^,]*" <<<"$depends" || fault "does not depend on $p ($depends)"
done

dpkg -x "$deb" "$root"
usr="$root/usr"
for f in bin/zentavo bin/zentavo-seed share/applications/zentavo.desktop \
    share/icons/hicolor/scalable/apps/zentavo.svg "share/zentavo/help/Zentavo送货单打印帮助.html"; do
    [ -s "$usr/$f" ] || fault "missing /usr/$f"
done
for s in 16 32 48 64 128 256; do
    png="$usr/share/icons/hicolor/${s}x${s}/apps/zentavo.png"
    if [ ! -s "$png" ]; then
        fault "missing icon ${s}x${s}"
    elif [ "$(identify -format '%wx%h' "$png")" != "${s}x${s}" ]; then
        fault "icon ${s}x${s} is $(identify -format '%wx%h' "$png")"
    fi
done
# Every shipped template, as it is in the source tree.
for t in "$here"/templates/*.fr3 "$here"/templates/*.prt; do
    cmp -s "$t" "$usr/share/zentavo/templates/$(basename "$t")" ||
        fault "template $(basename "$t") missing or different"
done
desktop="$usr/share/applications/zentavo.desktop"
if [ -f "$desktop" ]; then
    grep -qx 'Exec=zentavo' "$desktop" || fault "desktop entry does not start zentavo"
    grep -qx 'Icon=zentavo' "$desktop" || fault "desktop entry has no icon"
    grep -q '^Name=Zentavo' "$desktop" || fault "desktop entry is not named Zentavo"
    if command -v desktop-file-validate >/dev/null; then
        desktop-file-validate "$desktop" || fault "desktop entry does not validate"
    fi
fi

# The version, without a display.
out="$(env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM= "$usr/bin/zentavo" --version 2>&1)" ||
    fault "zentavo --version failed: $out"
[ "$out" = "zentavo $version" ] || fault "zentavo --version printed '$out'"

# A first start makes a fresh data folder in the user's home with the templates from the
# package's share folder (a marker template shows they came from there) and opens the login.
home="$root/home"
mkdir -p "$home"
marker="$usr/share/zentavo/templates/package-check.prt"
cp "$usr/share/zentavo/templates/sk.prt" "$marker"
data="$home/.local/share/Zentavo"
HOME="$home" XDG_DATA_HOME= XDG_CONFIG_HOME= XDG_RUNTIME_DIR="$root" ZENTAVO_DATA_DIR= \
    QT_QPA_PLATFORM=offscreen "$usr/bin/zentavo" >"$root/run.log" 2>&1 &
pid=$!
for _ in $(seq 1 60); do
    [ -f "$data/package-check.prt" ] && ls "$data"/*.db >/dev/null 2>&1 && break
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.5
done
sleep 1
if kill -0 "$pid" 2>/dev/null; then
    kill "$pid"
    wait "$pid" 2>/dev/null || true
else
    wait "$pid" && status=0 || status=$?
    fault "the program ended by itself (status $status): $(tail -n 5 "$root/run.log")"
fi
[ -f "$data/package-check.prt" ] || fault "templates not copied from /usr/share/zentavo into $data"
ls "$data"/*.db >/dev/null 2>&1 || fault "no database created in $data"

if [ "$faults" -gt 0 ]; then
    echo "package: $faults faults in $deb" >&2
    exit 1
fi
echo "package: $deb checked ($(du -k "$deb" | cut -f1) KB)"
