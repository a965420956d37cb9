#!/usr/bin/env bash
# Measures slicing by onsets through the bank core, in a release build:
# - the onsets of a 60-second 96 kHz 24-bit stereo drum loop, the file loaded
#   (target: 1/20 of its length, 3 s -> 150 ms), and picking again after a
#   change of the sensitivity, which reuses the analysis (target: 50 ms);
# - where the cuts of the test loops (tests/support/DrumLoops.h) fall;
# - 30 minutes of noise at full sensitivity and no minimum gap (over
#   100,000 onsets), and 2 hours of clicks: time and peak memory.
# Usage: bench/slice.sh   (run it when no build is busy)
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/lib.sh

build_bench tolva_slice_bench
bench=$bench_build/bench/tolva_slice_bench
data=$bench_data/slice
mkdir -p "$data"

loop=$data/loop60.wav
make_drum_loop "$loop"

echo "onsets of a 60 s 96 kHz 24-bit stereo loop, the file loaded:"
"$bench" speed "$loop" | sed 's/^/  /'
echo "the test loops, at sensitivity 0.5 and a gap of 50 ms:"
"$bench" accuracy | sed 's/^/  /'
echo "bad input:"
"$bench" noise 30 | sed 's/^/  /'
"$bench" clicks 2 | sed 's/^/  /'
