#!/usr/bin/env bash
# Installs what is needed, builds the application, the tests and the load
# fuzzer with AddressSanitizer and UndefinedBehaviorSanitizer, builds the
# Debian package from a release build, and runs every test. Both builds use
# clang, which libFuzzer needs and which compiles JUCE in half the time GCC
# takes without optimisation (a fifth less with it).
set -euo pipefail
cd "$(dirname "$0")/.."

# Each phase starts with the time since the start, so that a run's log tells
# where its time went.
phase() { echo "== $(date -u -d "@$SECONDS" +%M:%S) $*"; }

phase "installing what the build and the tests need"
scripts/install-deps.sh --with-tests

# No compiler cache: on a fresh machine it only adds work, and the build
# folders stay between runs anyway.

# A build folder that another compiler made is made again from scratch.
for tree in build/package build/tests; do
    grep -qs "CMAKE_CXX_COMPILER:[A-Z]*=.*clang++" "$tree/CMakeCache.txt" || rm -rf "$tree"
done

phase "building the package"
# What users install carries no sanitizer: the package has a release build of its own.
clang=(-DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_EXE_LINKER_FLAGS=-fuse-ld=lld)
cmake -S . -B build/package -G Ninja "${clang[@]}" -DCMAKE_BUILD_TYPE=Release
cmake --build build/package -j "$(nproc)"
rm -f build/package/*.deb
(cd build/package && cpack)
package=$(echo "$PWD"/build/package/vesk-tolva-bank-maker_*.deb)

phase "building the tests and the load fuzzer"
cmake -S . -B build/tests -G Ninja "${clang[@]}" -DCMAKE_BUILD_TYPE=Debug \
      -DTOLVA_SANITIZE=ON -DTOLVA_BUILD_TESTS=ON -DTOLVA_BUILD_FUZZER=ON -DTOLVA_PACKAGE="$package"
cmake --build build/tests -j "$(nproc)"

phase "running the tests"
# Most tests of the real application wait on its window, so three run at a
# time on two cores; those that listen to a sound server run alone.
cd build/tests
ctest --output-on-failure --timeout 1200 --parallel 3
phase "done"
