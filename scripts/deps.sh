#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need; does nothing when all are present.
set -euo pipefail
PKGS=(qt6-base-dev qt6-base-dev-tools libqt6opengl6-dev qt6-tools-dev qt6-svg-dev
      libqt6sql6-sqlite libzint-dev libxlsxwriter-dev libfreexl-dev
      libquazip1-qt6-dev libsodium-dev libsqlite3-dev libpq-dev postgresql postgresql-contrib libicu-dev pkgconf cmake g++ ninja-build ccache
      xvfb xauth x11-utils xdotool imagemagick poppler-utils unzip fonts-noto-cjk fonts-dejavu-core qt6-translations-l10n
      python3-xlwt python3-openpyxl libbenchmark-dev zbar-tools
      cups cups-client cups-ipp-utils printer-driver-cups-pdf ghostscript
      clang-14 libfuzzer-14-dev lld dpkg-dev)
missing=()
for p in "${PKGS[@]}"; do
    dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
    echo "Installing: ${missing[*]}"
    SUDO=""
    [ "$(id -u)" -ne 0 ] && SUDO="sudo"
    $SUDO apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
