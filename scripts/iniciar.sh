#!/usr/bin/env bash
# Sets up a fresh machine, builds the programs, gives a user who has no database
# directory yet the directory ./dados and starts the login program on it.
set -euo pipefail
cd "$(dirname "$0")/.."
RAIZ=$(pwd)
./scripts/instalar-dependencias.sh
JOBS=$(nproc 2>/dev/null || echo 2)
PROGRAMAS=(Norvelta Painel Clientes Seguranca norvelta-admin)
if [ ! -f build/CMakeCache.txt ]; then
  cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo
  cmake --build build -j"$JOBS" --target "${PROGRAMAS[@]}"
else
  # Only what a start needs, not the tests, and silent when nothing changed (a changed
  # CMakeLists.txt reconfigures by itself).
  if ! cmake --build build -j"$JOBS" --target "${PROGRAMAS[@]}" >build/iniciar.log 2>&1; then
    cat build/iniciar.log >&2
    exit 1
  fi
  grep -v -E '^\[ *[0-9]+%\] (Built target|Automatic MOC and UIC for target) ' build/iniciar.log |
    grep -v -E '^Consolidate compiler generated dependencies' || true
fi

BIN="$RAIZ/build/bin"
ADMIN="$BIN/norvelta-admin"
# A directory chosen later (security module, database dialog, usar-base) stays chosen;
# NORVELTA_DADOS asks for another one on purpose.
if [ -n "${NORVELTA_DADOS:-}" ] || [ -z "$("$ADMIN" base-atual)" ]; then
  DADOS=$(realpath -m "${NORVELTA_DADOS:-$RAIZ/dados}")
  if [ ! -f "$DADOS/config.nv" ]; then
    # A database password of this installation's own in place of the shipped one,
    # before the new files are keyed with it.
    "$ADMIN" nova-senha-banco || true
    "$ADMIN" criar-base "$DADOS"
  fi
  "$ADMIN" usar-base "$DADOS"
fi

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "Sem tela gráfica: iniciando o Norvelta numa tela virtual (Xvfb)."
  # The login ends as soon as it has started the panel: keep the virtual display up for
  # as long as a window of the suite is on it (a few seconds without one end it). With
  # -noreset the server does not reset as the login leaves, which would refuse the panel.
  exec xvfb-run -a -s "-noreset -screen 0 1280x1024x24" sh -c '
    "$0"
    vazio=0
    while [ "$vazio" -lt 5 ]; do
      if xdotool search --name Norvelta >/dev/null 2>&1; then vazio=0; else vazio=$((vazio + 1)); fi
      sleep 2
    done' "$BIN/Norvelta"
fi
exec "$BIN/Norvelta"
