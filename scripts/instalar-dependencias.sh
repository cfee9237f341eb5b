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
  # customers in and out: XLSX written, XLSX/ODS unzipped, Access files read
  # (Debian 13's xlsxwriter.pc requires minizip without its package depending on it)
  libxlsxwriter-dev libminizip-dev libzip-dev mdbtools-dev
  # the programs: the report faces (bold italic is in -extra), Qt's Portuguese texts,
  # the stock shell for config.nv
  fonts-dejavu-core fonts-dejavu-extra qt6-translations-l10n sqlcipher
  # server mode: the client library above; the tests start their own throwaway
  # cluster from the server's programs (never the system's service)
  postgresql postgresql-contrib pgbouncer
  # tests: virtual display, a real print queue and PDF tools, the menu entry check
  xvfb xdotool xauth openbox
  # the session bus of the programs a test starts on a display (dbus-daemon and
  # dbus-run-session, in package dbus-daemon on Debian 12 and 13)
  dbus-daemon
  # the accessibility tree a screen reader reads, over that bus: the at-spi bus and
  # registry, and the Python binding the tree test walks it with
  at-spi2-core python3-pyatspi
  # the sanitizer job: the fuzzers need clang and its runtime (libFuzzer, ASan); g++
  # brings GCC's own sanitizer libraries
  clang libclang-rt-dev
  cups printer-driver-cups-pdf ghostscript poppler-utils
  desktop-file-utils
  # the Debian package: cpack computes its dependencies with dpkg-shlibdeps
  dpkg-dev file
  gzip procps
)
# Installed where the release has them: the formatter the tree is kept with
# (scripts/verificar-formato.sh skips the check without it); Debian 13 has it no longer.
OPCIONAIS=(clang-format-14)

instalado() {
  dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q "install ok installed" && return 0
  # A virtual package counts when an installed one provides it (on Debian 13
  # postgresql-contrib is provided by postgresql).
  dpkg-query -W -f='${db:Status-Abbrev}|${Provides}\n' 2>/dev/null | grep '^ii' |
    cut -d'|' -f2 | tr ',' '\n' | sed 's/^ *//; s/ .*//' | grep -qx -- "$1"
}
opcionais_disponiveis() {
  for p in "${OPCIONAIS[@]}"; do
    if ! instalado "$p" && apt-cache show "$p" >/dev/null 2>&1; then echo "$p"; fi
  done
}

faltam=()
for p in "${PACOTES[@]}"; do
  if ! instalado "$p"; then
    faltam+=("$p")
  fi
done
mapfile -t -O "${#faltam[@]}" faltam < <(opcionais_disponiveis)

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
# The lists may name optional packages only now.
for p in $(opcionais_disponiveis); do
  [[ " ${faltam[*]} " == *" $p "* ]] || faltam+=("$p")
done
$SUDO apt-get install -y -qq --no-install-recommends "${faltam[@]}"
