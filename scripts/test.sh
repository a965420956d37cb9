#!/usr/bin/env bash
# Installs what is needed, builds the application and the tests with
# AddressSanitizer and UndefinedBehaviorSanitizer, builds the load fuzzer with
# clang and the Debian package from a release build, and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh --with-tests

# libFuzzer needs clang: the fuzzer has a build of its own, holding only the
# bank core and the fuzzer.
CC=clang CXX=clang++ cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=Release \
      -DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DTOLVA_SANITIZE=ON -DTOLVA_BUILD_FUZZER=ON
cmake --build build/fuzz --target tolva_load_fuzzer -j "$(nproc)"

# What users install carries no sanitizer: the package has a release build of its own.
cmake -S . -B build/package -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_COMPILER_LAUNCHER=ccache
cmake --build build/package -j "$(nproc)"
rm -f build/package/*.deb
(cd build/package && cpack)
package=$(echo "$PWD"/build/package/vesk-tolva-bank-maker_*.deb)

cmake -S . -B build/tests -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_COMPILER_LAUNCHER=ccache \
      -DTOLVA_SANITIZE=ON -DTOLVA_BUILD_TESTS=ON -DTOLVA_LOAD_FUZZER="$PWD/build/fuzz/tolva_load_fuzzer" \
      -DTOLVA_PACKAGE="$package"
cmake --build build/tests -j "$(nproc)"

cd build/tests
ctest --output-on-failure --timeout 1200
