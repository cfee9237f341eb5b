#!/usr/bin/env bash
# Installs the Debian packages the build, the programs and the tests need.
# Safe to run again: only missing packages are installed.
set -euo pipefail

PACOTES=(
  cmake g++ make pkg-config
  qt6-base-dev libgl-dev
  libsqlcipher-dev sqlcipher
  zlib1g-dev libsodium-dev libssl-dev
  xvfb xdotool xauth openbox fonts-dejavu-core fonts-dejavu-extra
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
