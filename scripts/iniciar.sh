#!/usr/bin/env bash
# Sets up a fresh machine, builds the suite, creates a database directory when there
# is none and starts the login program on it.
set -euo pipefail
cd "$(dirname "$0")/.."
RAIZ=$(pwd)
./scripts/instalar-dependencias.sh
JOBS=$(nproc 2>/dev/null || echo 2)
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j"$JOBS"

BIN="$RAIZ/build/bin"
DADOS="${NORVELTA_DADOS:-$RAIZ/dados}"
if [ ! -f "$DADOS/config.nv" ]; then
  # A database password of this installation's own in place of the shipped one, before
  # the new files are keyed with it (criar-base would do it too; saying so is clearer).
  "$BIN/norvelta-admin" nova-senha-banco || true
  "$BIN/norvelta-admin" criar-base "$DADOS"
fi
"$BIN/norvelta-admin" usar-base "$DADOS"

if [ ! -x "$BIN/Norvelta" ]; then
  echo "Diretório de dados pronto em $DADOS; o programa de entrada ainda não foi construído."
  exit 0
fi
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "Sem tela gráfica: iniciando o Norvelta numa tela virtual (Xvfb)."
  # The login ends as soon as it has started the panel: keep the virtual display up for
  # as long as any program of the suite runs.
  exec xvfb-run -a -s "-screen 0 1280x1024x24" sh -c '
    "$0"
    while pgrep -u "$(id -u)" -x "Norvelta|Painel|Clientes|Seguranca" >/dev/null; do
      sleep 2
    done' "$BIN/Norvelta"
fi
exec "$BIN/Norvelta"
