#!/usr/bin/env bash
# Times `tolva export` of a whole bank, eight 60-second 96 kHz 24-bit stereo
# files, beside sox doing the same eight conversions, in one run: the median
# wall time of each, their ratio and the peak memory of each. tolva's time is
# all of it: loading (which decodes every file once to learn its peak), the
# conversion and the bank's folders.
# Usage: bench/cli.sh [RUNS]   (default 5 runs; run it when no build is busy)
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/lib.sh

runs=${1:-5}
build_bench tolva
tolva=$bench_build/tolva_artefacts/Release/tolva
make_bank_inputs

tolva_bank() { "$tolva" export --out "$bench_data/cli" "${BANK_INPUTS[@]}"; }
mkdir -p "$bench_data/cli"

tolva_times=() sox_times=()
for ((r = 0; r < runs; r++)); do
    tolva_times+=("$(seconds tolva_bank)")
    sox_times+=("$(seconds sox_bank "$bench_data/sox")")
done

tolva_median=$(printf '%s\n' "${tolva_times[@]}" | median)
sox_median=$(printf '%s\n' "${sox_times[@]}" | median)

echo "whole bank, 8 x 60 s 96 kHz 24-bit stereo -> 44.1 kHz 16-bit mono, median of $runs runs on $(nproc) cores:"
printf '  tolva export: %.3f s\n' "$tolva_median"
printf '  sox:          %.3f s\n' "$sox_median"
awk -v t="$tolva_median" -v s="$sox_median" 'BEGIN { printf "  tolva / sox:  %.3f\n", t / s }'
echo "peak memory (max resident set):"
echo "  tolva export: $(peak_kib "$tolva" export --out "$bench_data/cli" "${BANK_INPUTS[@]}") KiB"
echo "  sox, one conversion after another: $(peak_kib bash -c "source bench/lib.sh; BANK_INPUTS=(${BANK_INPUTS[*]}); sox_bank $bench_data/sox") KiB"
