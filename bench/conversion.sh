#!/usr/bin/env bash
# Measures the high-quality resampler beside the standard one, through the
# export as the program runs it: what a 30 kHz sine in a 96 kHz source leaves
# in the exported file (the worst frequency bin anywhere), how a 1 kHz sine's
# amplitude comes through, and the median wall time of a whole bank's export
# (eight 60-second 96 kHz 24-bit stereo files; loading is not timed), with
# the ratio of the two and each one's peak memory.
# Usage: bench/conversion.sh [RUNS]   (default 3 runs; run it when no build is busy)
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/lib.sh

runs=${1:-3}
build_bench tolva_conversion_bench
bench=$bench_build/bench/tolva_conversion_bench
data=$bench_data/conversion
mkdir -p "$data/in" "$data/out"

# Tones at half of full scale, undithered; the 30 kHz one fades in and out
# over 10 ms, so that it holds no frequency but its own.
[[ -f "$data/in/30k.wav" ]] || sox -R -D -r 96000 -n -b 24 -c 1 "$data/in/30k.wav" synth 0.5 sine 30000 fade h 0.01 0.5 0.01 vol 0.5
[[ -f "$data/in/1k.wav" ]] || sox -R -D -r 96000 -n -b 24 -c 1 "$data/in/1k.wav" synth 2 sine 1000 vol 0.5

make_bank_inputs

"$bench" figures "$data/in/30k.wav" "$data/in/1k.wav" "$data/out"

# The two alternate, so that a busy machine weighs on both alike.
standard_times=() high_quality_times=()
for ((r = 0; r < runs; r++)); do
    sync
    standard_times+=("$("$bench" export standard "$data/out" "${BANK_INPUTS[@]}")")
    sync
    high_quality_times+=("$("$bench" export high-quality "$data/out" "${BANK_INPUTS[@]}")")
done

standard=$(printf '%s\n' "${standard_times[@]}" | median)
high_quality=$(printf '%s\n' "${high_quality_times[@]}" | median)

echo "whole bank, 8 x 60 s 96 kHz 24-bit stereo -> 44.1 kHz 16-bit mono, export only, median of $runs runs:"
printf '  standard:      %.3f s\n' "$standard"
printf '  high-quality:  %.3f s\n' "$high_quality"
awk -v h="$high_quality" -v s="$standard" 'BEGIN { printf "  high-quality / standard: %.3f\n", h / s }'
echo "peak memory of loading and exporting the bank (max resident set):"
echo "  standard:      $(peak_kib "$bench" export standard "$data/out" "${BANK_INPUTS[@]}") KiB"
echo "  high-quality:  $(peak_kib "$bench" export high-quality "$data/out" "${BANK_INPUTS[@]}") KiB"
