#!/usr/bin/env bash
# Builds the Debian package norvelta_<versão>_amd64.deb into build/pacote (or the folder
# given), from the same install rules as "cmake --install".
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/instalar-dependencias.sh
JOBS=$(nproc 2>/dev/null || echo 2)
DESTINO=$(realpath -m "${1:-build/pacote}")
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j"$JOBS"
mkdir -p "$DESTINO"
cpack --config build/CPackConfig.cmake -B "$DESTINO" >/dev/null
rm -rf "$DESTINO/_CPack_Packages"
ls "$DESTINO"/norvelta_*.deb
