#!/usr/bin/env bash
# Installs every Debian package that building, running and testing Tarvola
# needs. Idempotent: packages already present are not fetched again, so
# `make run` and `make test` can call it every time.
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build pkg-config clang libclang-rt-dev clang-format-14 ccache lld
  qt6-base-dev qt6-base-dev-tools qt6-tools-dev-tools qt6-translations-l10n qt6-charts-dev libqt6opengl6-dev
  libgl-dev libxkbcommon-dev
  libsqlite3-dev libsqlitecpp-dev sqlite3
  libserialport-dev
  qtkeychain-qt6-dev gnome-keyring dbus-daemon
  libbenchmark-dev
  socat util-linux poppler-utils fonts-dejavu-core
  dpkg-dev desktop-file-utils appstream
  xvfb xauth xdotool imagemagick qpdf libreoffice-writer-nogui openbox python3
  postgresql libpq-dev openssl
)

missing=()
for pkg in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$pkg")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "Installation des paquets manquants: ${missing[*]}"
SUDO=""
if [ "$(id -u)" -ne 0 ]; then
  SUDO="sudo"
fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
