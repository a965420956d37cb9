#!/usr/bin/env bash
# Installs what is needed, builds the application and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh

cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_COMPILER_LAUNCHER=ccache
cmake --build build/release --target VeskTolvaBankMaker -j "$(nproc)"

exec "build/release/VeskTolvaBankMaker_artefacts/Release/Vesk Tolva Bank Maker"
