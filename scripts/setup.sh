#!/usr/bin/env bash
# Installs every Debian package the build, the program and the tests need.
# Safe to run again: it installs only what is missing.
set -euo pipefail
PACKAGES=(
  g++ cmake ninja-build ccache pkg-config
  qt6-base-dev qt6-base-dev-tools libqt6sql6-sqlite qt6-tools-dev qt6-tools-dev-tools qt6-translations-l10n
  libqt6help6 qt6-documentation-tools
  libgl1-mesa-dev
  fonts-noto-cjk fonts-arphic-uming fonts-wqy-zenhei
  zlib1g-dev nettle-dev libgsf-1-dev
  sqlite3 libsqlite3-dev openssl poppler-utils python3-xlrd
  xvfb xauth
)
missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO="sudo"
  echo "Installing: ${missing[*]}"
  $SUDO apt-get update -q
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
fi
