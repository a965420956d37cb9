#!/usr/bin/env bash
# Slicing by onsets side by side with aubio's own onset tool, on loops made of
# the hits of real drum kits (Debian's hydrogen-drumkits; see
# tests/tools/kitloops.py for how the loops are made and scored): precision,
# recall, F, and the share of matched cuts from 10 ms before to 1 ms after
# their hit. tolva at its defaults; aubioonset's methods hfc and complex at
# theirs. Two sets of loops, the same at every run (a fixed seed): with ghost
# notes (hits at 0.12 to 0.25), and without (no hit under 0.3).
# Usage: bench/onsets-real.sh [LOOPS] [--verbose]   (LOOPS: 48 by default)
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/lib.sh

build_bench tolva
# aubio's own tool is only the benchmark's: with the FFmpeg libraries it
# brings, the tests' machines would install it for nothing.
if ! command -v aubioonset >/dev/null; then
    sudo_if_needed=()
    [[ "$(id -u)" -ne 0 ]] && sudo_if_needed=(sudo)
    DEBIAN_FRONTEND=noninteractive "${sudo_if_needed[@]}" apt-get install -y -qq --no-install-recommends aubio-tools
fi
for set in ghost-notes no-ghost-notes; do
    loops=$bench_data/kit-loops-$set-${1:-48}
    extra=()
    [[ $set == no-ghost-notes ]] && extra=(--no-ghost-notes)
    [[ -f "$loops/truth.json" ]] ||
        python3 tests/tools/kitloops.py make --out "$loops" --loops "${1:-48}" --seed 35 "${extra[@]}" | sed "s/^/$set: /"
    python3 tests/tools/kitloops.py score --loops "$loops" ${2:-} \
        tolva="$bench_build/tolva_artefacts/Release/tolva" aubio-hfc aubio-complex
done
