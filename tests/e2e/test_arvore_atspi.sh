#!/usr/bin/env bash
# Every window of the suite as a screen reader reads it over a real session bus: the
# programs run with accessibility on, under a virtual X server, with the at-spi bus and
# registry of this test's own bus; arvore_atspi.py walks the tree of each window (the
# login, the panel and its About, the registry's windows, the security windows and the
# database dialog) and fails on a focusable control without a name or of a wrong role.
# Arguments: build directory.
set -euo pipefail
BUILD=$1
AQUI=$(cd "$(dirname "$0")" && pwd)
BIN=$BUILD/bin
PY=/usr/bin/python3

for p in Xvfb dbus-daemon; do
  command -v "$p" >/dev/null || { echo "SKIP: $p ausente"; exit 77; }
done
LANCADOR=""
for l in /usr/libexec/at-spi-bus-launcher /usr/lib/at-spi2-core/at-spi-bus-launcher; do
  [ -x "$l" ] && LANCADOR=$l && break
done
[ -n "$LANCADOR" ] || { echo "SKIP: at-spi2-core ausente (at-spi-bus-launcher)"; exit 77; }
"$PY" -c 'import pyatspi' 2>/dev/null || { echo "SKIP: python3-pyatspi ausente"; exit 77; }

T=$(mktemp -d)
XVFB=""
BARRAMENTO=""
limpar() {
  # The programs, the at-spi bus and the registry were all started on this bus and
  # display: end each one found with them, by its number.
  if [ -n "$BARRAMENTO" ]; then
    for p in /proc/[0-9]*; do
      if { tr '\0' '\n' <"$p/environ"; } 2>/dev/null |
        grep -qxF "DBUS_SESSION_BUS_ADDRESS=$ENDERECO"; then
        kill -9 "${p#/proc/}" 2>/dev/null || true
      fi
    done
    kill "$BARRAMENTO" 2>/dev/null || true
  fi
  if [ -n "$XVFB" ]; then kill "$XVFB" 2>/dev/null || true; fi
  rm -rf "$T"
}
trap limpar EXIT
falha() { echo "FALHA: $*" >&2; [ -f "$T/saida.txt" ] && tail -20 "$T/saida.txt" >&2; exit 1; }

D=""
exec 3>"$T/tela"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
XVFB=$!
exec 3>&-
for _ in $(seq 100); do
  n=$(head -n1 "$T/tela" 2>/dev/null || true)
  if [ -n "$n" ] && [ -e "/tmp/.X11-unix/X$n" ]; then D=":$n"; break; fi
  kill -0 "$XVFB" 2>/dev/null || break
  sleep 0.1
done
[ -n "$D" ] || falha "nenhuma tela virtual pôde ser iniciada"

mkdir -p "$T/execucao" "$T/config"
chmod 700 "$T/execucao"
export HOME=$T XDG_CONFIG_HOME=$T/config XDG_RUNTIME_DIR=$T/execucao DISPLAY=$D
export LANG=pt_BR.UTF-8 QT_QPA_PLATFORM=xcb QT_ACCESSIBILITY=1 QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
unset NORVELTA_CREDENCIAL 2>/dev/null || true
dbus-daemon --session --fork --print-address=1 --print-pid=1 >"$T/barramento" ||
  { echo "SKIP: o barramento de sessão não inicia"; exit 77; }
ENDERECO=$(sed -n 1p "$T/barramento")
BARRAMENTO=$(sed -n 2p "$T/barramento")
export DBUS_SESSION_BUS_ADDRESS=$ENDERECO
# The at-spi bus starts on demand through the session bus; a first client waits for it.
if ! "$PY" -c 'import pyatspi; pyatspi.Registry.getDesktop(0).childCount' >/dev/null 2>&1; then
  echo "SKIP: o registro at-spi não responde no barramento do teste"
  exit 77
fi

"$BIN/norvelta-admin" criar-base "$T/dados" --exemplo 3 >"$T/saida.txt" 2>&1 || falha "criar-base"
"$BIN/norvelta-admin" usar-base "$T/dados" >>"$T/saida.txt" 2>&1 || falha "usar-base"
# With a password the login shows instead of going straight to the panel.
printf 'segredo\n' | "$BIN/norvelta-admin" usuarios "$T/dados" senha Administrador \
  >>"$T/saida.txt" 2>&1 || falha "senha do Administrador"

("$BIN/Norvelta" >>"$T/saida.txt" 2>&1 &)
arvore() { "$PY" -B "$AQUI/arvore_atspi.py" "$@" || falha "árvore de acessibilidade: $*"; }

arvore "espera:Entrada do Norvelta" "confere:Entrada do Norvelta" "escreve:Senha=segredo" \
  "aperta:Entrar"
arvore "espera:Painel >" "confere:Painel >" \
  "aperta:Sobre" "espera:Informações sobre o Norvelta" "confere:Informações sobre o Norvelta" \
  "aperta:OK"
arvore "aperta:Clientes" "espera:Clientes >" "confere:Clientes >" \
  "aperta:Novos" "espera:Novos" "confere:Novos" \
  "aperta:Consultas" "espera:Consultas" "confere:Consultas" \
  "aperta:Etiquetas" "espera:Etiquetas" "confere:Etiquetas" \
  "aperta:Listagem" "espera:Listagem" "confere:Listagem" \
  "aperta:Listagem::Pesquisar" "le:Página 1 de=Nome" \
  "aperta:Importar..." "espera:Importar Clientes/Fornecedores" \
  "confere:Importar Clientes/Fornecedores"
arvore "aperta:Segurança" "espera:Seguranca >" "confere:Seguranca >" \
  "aperta:Usuários" "espera:Cadastros de Usuários" "confere:Cadastros de Usuários" \
  "aperta:Acessos" "espera:Acessos" "confere:Acessos" \
  "aperta:Banco de Dados" "espera:Norvelta" "confere:Norvelta" "aperta:Sim" \
  "espera:Alteração de Banco de Dados do Norvelta" \
  "confere:Alteração de Banco de Dados do Norvelta"
echo "árvore de acessibilidade sem faltas"
