#!/usr/bin/env bash
# Installs what is needed, builds the application and the tests with
# AddressSanitizer and UndefinedBehaviorSanitizer, and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh --with-tests

cmake -S . -B build/tests -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_COMPILER_LAUNCHER=ccache \
      -DTOLVA_SANITIZE=ON -DTOLVA_BUILD_TESTS=ON
cmake --build build/tests -j "$(nproc)"

cd build/tests
ctest --output-on-failure --timeout 1200
