#!/usr/bin/env bash
# Sets up a fresh machine, builds everything and runs every test through CTest.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/instalar-dependencias.sh
# The tree keeps its own format: an unformatted file fails the run.
./scripts/verificar-formato.sh
JOBS=$(nproc 2>/dev/null || echo 2)
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DNORVELTA_WERROR=ON
cmake --build build -j"$JOBS"
cd build
ctest --output-on-failure -j"$(( JOBS > 4 ? 4 : JOBS ))"
