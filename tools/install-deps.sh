#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the program need. Safe to run again.
set -euo pipefail
pkgs=(
  build-essential cmake ninja-build pkg-config clang-format ccache
  qt6-base-dev libqt6sql6-sqlite libgl-dev qt6-translations-l10n
  libsqlite3-dev sqlite3
  libcurl4-openssl-dev libssl-dev zlib1g-dev libarchive-dev pxlib-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth
  python3 python3-dbf python3-dbfread python3-html5lib python3-aiosmtpd python3-pyftpdlib python3-openssl
  cups-daemon cups-client libcups2-dev fonts-liberation2 poppler-utils
  libqpdf-dev qpdf libp11-dev softhsm2 opensc openssl
  clang libclang-rt-dev lld
)
missing=()
for p in "${pkgs[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""; [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -q
  $SUDO apt-get install -y -q "${missing[@]}"
fi
