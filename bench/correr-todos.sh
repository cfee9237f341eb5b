#!/usr/bin/env bash
# Runs every benchmark against its reference and prints one table of the figures.
#
#   bench/correr-todos.sh [--grande] [--build DIR] [--nucleos LISTA]
#
# Default sizes keep the whole run to a few minutes; --grande adds the 1,000,000-row
# cases (search, labels and listing) and the 100,000-row reports, which take the better
# part of an hour. Each benchmark pins
# itself to the CPUs in --nucleos (default 2-5) under nice, alternates its own runs with
# its reference and prints the median, spread and the machine's load; every ratio of the
# table comes from one run of one benchmark. Logs go to BUILD/bench/resultados/.
set -uo pipefail
cd "$(dirname "$0")/.."
BUILD=build
GRANDE=0
NUCLEOS=2-5
while [ $# -gt 0 ]; do
  case "$1" in
    --grande) GRANDE=1 ;;
    --build) BUILD=$2; shift ;;
    --nucleos) NUCLEOS=$2; shift ;;
    *) echo "uso: $0 [--grande] [--build DIR] [--nucleos LISTA]" >&2; exit 2 ;;
  esac
  shift
done
B="$BUILD/bench"
for b in bench_clientes_consulta bench_rel_relatorios bench_inicio_programas bench_dados_abrir \
  bench_copia_tempo bench_servidor_carga; do
  if [ ! -x "$B/$b" ]; then
    echo "$B/$b não existe: compile antes (cmake --build $BUILD)" >&2
    exit 1
  fi
done
LOGS="$B/resultados/$(date +%Y%m%d-%H%M%S)"
mkdir -p "$LOGS"
TABELA="$LOGS/tabela.txt"
: >"$TABELA"

rodar() { # name, arguments...
  local nome=$1
  shift
  local log="$LOGS/$nome.log"
  echo "== $nome $* (carga $(cut -d' ' -f1-3 /proc/loadavg))"
  local inicio=$SECONDS
  taskset -c "$NUCLEOS" nice -n 5 "$B/$nome" "$@" >"$log" 2>&1
  local rc=$?
  grep -v '^TABELA|' "$log" | grep -v -e '^QStandardPaths' -e 'propagateSizeHints' | sed 's/^/   /'
  if grep -q '^TABELA|' "$log"; then
    grep '^TABELA|' "$log" >>"$TABELA"
  fi
  if [ $rc -ne 0 ]; then
    echo "   ($nome terminou com o código $rc; veja $log)"
  fi
  echo "   ($((SECONDS - inicio)) s)"
}

rodar bench_clientes_consulta 100000 21
[ $GRANDE = 1 ] && rodar bench_clientes_consulta 1000000 11
rodar bench_rel_relatorios 10000 5
if [ $GRANDE = 1 ]; then
  rodar bench_rel_relatorios 100000 5
  rodar bench_rel_relatorios 1000000 3 listagem:referencia listagem:pdf etiquetas:referencia \
    etiquetas:pdf etiquetas:visualizacao
fi
rodar bench_inicio_programas 9
rodar bench_dados_abrir 1000 15
rodar bench_copia_tempo 18
rodar bench_servidor_carga 20
# The server load row is the server bench's own; until it prints one, its figure is read
# from its summary line.
if ! grep -q '^TABELA|Carga' "$TABELA"; then
  ops=$(sed -n 's/.*: \([0-9]*\) operações\/s$/\1/p' "$LOGS/bench_servidor_carga.log" | tail -1)
  echo "TABELA|Carga no servidor, 20 processos|pgbench com mistura comparável no mesmo" \
    "cluster|${ops:-?} operações/s, sem referência neste bench|≥ 0.95x|não medido" >>"$TABELA"
fi

echo
echo "Carga da máquina ao fim: $(cut -d' ' -f1-3 /proc/loadavg) ($(nproc) núcleos; medido em $NUCLEOS)"
echo
echo "| Figura | Referência | Agora | Meta | Situação |"
echo "|---|---|---|---|---|"
sed 's/^TABELA|//; s/|/ | /g; s/^/| /; s/$/ |/' "$TABELA"
echo
echo "Registros em $LOGS"
