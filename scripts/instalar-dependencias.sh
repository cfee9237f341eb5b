#!/usr/bin/env bash
# Installs the Debian packages the build, the programs and the tests need.
# Safe to run again: only missing packages are installed.
set -euo pipefail

PACOTES=(
  # build
  cmake g++ make pkg-config
  qt6-base-dev libgl-dev
  libsqlcipher-dev
  zlib1g-dev libsodium-dev libssl-dev libpq-dev
  # the programs: the report faces (bold italic is in -extra), Qt's Portuguese texts,
  # the stock shell for config.nv
  fonts-dejavu-core fonts-dejavu-extra qt6-translations-l10n sqlcipher
  # server mode: the client library above; the tests start their own throwaway
  # cluster from the server's programs (never the system's service)
  postgresql postgresql-contrib pgbouncer
  # tests: virtual display, a real print queue and PDF tools, the menu entry check
  xvfb xdotool xauth openbox
  cups printer-driver-cups-pdf ghostscript poppler-utils
  desktop-file-utils
  # the Debian package: cpack computes its dependencies with dpkg-shlibdeps
  dpkg-dev file
  gzip procps clang-format
)

faltam=()
for p in "${PACOTES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    faltam+=("$p")
  fi
done

if [ ${#faltam[@]} -eq 0 ]; then
  exit 0
fi

echo "Instalando pacotes: ${faltam[*]}"
SUDO=""
if [ "$(id -u)" -ne 0 ]; then
  if command -v sudo >/dev/null 2>&1; then
    SUDO="sudo"
  else
    echo "É preciso ser root (ou ter sudo) para instalar: ${faltam[*]}" >&2
    exit 1
  fi
fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${faltam[@]}"
