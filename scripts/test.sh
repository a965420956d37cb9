#!/usr/bin/env bash
# Installs what is needed, builds the application and the tests with
# AddressSanitizer and UndefinedBehaviorSanitizer, builds the load fuzzer with
# clang and the Debian package from a release build, and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."

# Each phase starts with the time since the start, so that a run's log tells
# where its time went.
phase() { echo "== $(date -u -d "@$SECONDS" +%M:%S) $*"; }

phase "installing what the build and the tests need"
scripts/install-deps.sh --with-tests

# No compiler cache: on a fresh machine it only adds work, and the build
# folders stay between runs anyway.

phase "building the load fuzzer"
# libFuzzer needs clang: the fuzzer has a build of its own, holding only the
# bank core and the fuzzer.
CC=clang CXX=clang++ cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=Release \
      -DTOLVA_SANITIZE=ON -DTOLVA_BUILD_FUZZER=ON
cmake --build build/fuzz --target tolva_load_fuzzer -j "$(nproc)"

phase "building the package"
# What users install carries no sanitizer: the package has a release build of its own.
cmake -S . -B build/package -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build build/package -j "$(nproc)"
rm -f build/package/*.deb
(cd build/package && cpack)
package=$(echo "$PWD"/build/package/vesk-tolva-bank-maker_*.deb)

phase "building the tests"
cmake -S . -B build/tests -G Ninja -DCMAKE_BUILD_TYPE=Debug \
      -DTOLVA_SANITIZE=ON -DTOLVA_BUILD_TESTS=ON -DTOLVA_LOAD_FUZZER="$PWD/build/fuzz/tolva_load_fuzzer" \
      -DTOLVA_PACKAGE="$package"
cmake --build build/tests -j "$(nproc)"

phase "running the tests"
# Most tests of the real application wait on its window, so three run at a
# time on two cores; those that listen to a sound server run alone.
cd build/tests
ctest --output-on-failure --timeout 1200 --parallel 3
phase "done"
