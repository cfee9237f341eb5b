#!/usr/bin/env bash
# The sanitizer job: the whole tree built again with AddressSanitizer (leaks too) and
# UndefinedBehaviorSanitizer in build-san, every test run there, then each fuzzer for
# a short run from its corpus. Any report, test failure or fuzzer finding fails it.
# Run after ./scripts/testar.sh (which installs what is needed); FUZZ_SEGUNDOS sets
# the length of each fuzzer's run (30 by default).
set -euo pipefail
cd "$(dirname "$0")/.."
RAIZ=$PWD
JOBS=$(nproc 2>/dev/null || echo 2)
FUZZ_SEGUNDOS=${FUZZ_SEGUNDOS:-30}
falhou=0

# --- the suite ---
cmake -S . -B build-san -DCMAKE_BUILD_TYPE=RelWithDebInfo -DNORVELTA_WERROR=ON \
  -DNORVELTA_SANITIZERS=ON
cmake --build build-san -j"$JOBS"
RELATORIOS=$RAIZ/build-san/sanitizadores
mkdir -p "$RELATORIOS"
find "$RELATORIOS" -type f -delete
(cd build-san && ctest --output-on-failure -j"$(( JOBS > 4 ? 4 : JOBS ))") || falhou=1
# Reports of programs the tests started land here too, whether or not a test looked
# at their exit.
mapfile -t relatorios < <(find "$RELATORIOS" -type f | sort)
if [ ${#relatorios[@]} -gt 0 ]; then
  falhou=1
  for r in "${relatorios[@]}"; do
    echo "=== relatório do sanitizador: ${r#"$RAIZ"/}"
    cat "$r"
  done
fi

# --- the fuzzers ---
# libFuzzer needs clang; only the core library and the fuzzers are built, with the
# coverage instrumentation and the same sanitizers.
CC=clang CXX=clang++ cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DNORVELTA_WERROR=ON -DNORVELTA_FUZZ=ON -DNORVELTA_SANITIZERS=ON \
  -DCMAKE_C_FLAGS=-fsanitize=fuzzer-no-link -DCMAKE_CXX_FLAGS=-fsanitize=fuzzer-no-link
alvos=()
for f in fuzz/fuzz_*.cpp; do
  alvos+=("$(basename "$f" .cpp)")
done
cmake --build build-fuzz -j"$JOBS" --target "${alvos[@]}"

# fuzz_copia_* starts from corpus/copia, fuzz_internet_X from corpus/internet/X,
# fuzz_troca_X from corpus/X.
semente() {
  case $1 in
    fuzz_copia_*) echo "tests/data/corpus/copia" ;;
    fuzz_internet_*) echo "tests/data/corpus/internet/${1#fuzz_internet_}" ;;
    fuzz_troca_*) echo "tests/data/corpus/${1#fuzz_troca_}" ;;
  esac
}
SAIDA=$RAIZ/build-fuzz/execucao
rm -rf "$SAIDA"
export LSAN_OPTIONS="suppressions=$RAIZ/tests/sanitizers/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:report_error_type=1"
pids=()
for a in "${alvos[@]}"; do
  s=$(semente "$a")
  if [ -z "$s" ] || [ ! -d "$s" ]; then
    echo "FALHA: $a sem corpus em tests/data/corpus" >&2
    falhou=1
    continue
  fi
  # New inputs go to a scratch folder: the corpus in the tree stays as it is. A crash
  # leaves its input in build-fuzz/execucao/ to replay.
  mkdir -p "$SAIDA/$a"
  build-fuzz/fuzz/"$a" -max_total_time="$FUZZ_SEGUNDOS" -max_len=8192 -timeout=10 \
    -rss_limit_mb=2048 -artifact_prefix="$SAIDA/$a-" "$SAIDA/$a" "$s" \
    >"$SAIDA/$a.log" 2>&1 &
  pids+=("$a:$!")
done
for p in "${pids[@]}"; do
  a=${p%%:*}
  if wait "${p#*:}"; then
    echo "$a: $(grep -Eo 'Done [0-9]+ runs in [0-9]+ second\(s\)' "$SAIDA/$a.log" | tail -1)"
  else
    falhou=1
    echo "=== FALHA: $a (build-fuzz/execucao/$a.log)"
    tail -n 60 "$SAIDA/$a.log"
  fi
done

if [ "$falhou" -ne 0 ]; then
  echo "Sanitizadores: falhou" >&2
  exit 1
fi
echo "Sanitizadores: sem relatório, ${#alvos[@]} fuzzers sem falha"
