#!/usr/bin/env bash
# Fails when a C++ file of the tree differs from the project's .clang-format style.
# The tree is kept with one major version of clang-format: another one lays out some
# constructs differently and would fail a tree that is in order. Where the release has
# no such version (Debian 13 ships 17 to 19), the check is skipped and says so.
set -euo pipefail
cd "$(dirname "$0")/.."
VERSAO=14

versao_de() {
  "$1" --version 2>/dev/null | sed -n 's/.*clang-format version \([0-9][0-9]*\)\..*/\1/p' |
    head -n1
}

FORMATADOR=""
for c in "clang-format-$VERSAO" clang-format; do
  if command -v "$c" >/dev/null 2>&1 && [ "$(versao_de "$c")" = "$VERSAO" ]; then
    FORMATADOR=$c
    break
  fi
done
if [ -z "$FORMATADOR" ]; then
  outra=""
  if command -v clang-format >/dev/null 2>&1; then
    outra=" (há a versão $(versao_de clang-format), que formata diferente)"
  fi
  echo "Formato não verificado: o clang-format $VERSAO, com que a árvore é formatada," \
    "não está disponível neste sistema$outra."
  exit 0
fi

if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  git ls-files -z '*.cpp' '*.h' | xargs -0 "$FORMATADOR" --dry-run -Werror
else
  find . -path ./build -prune -o \( -name '*.cpp' -o -name '*.h' \) -print0 |
    xargs -0 "$FORMATADOR" --dry-run -Werror
fi
