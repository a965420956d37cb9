#!/usr/bin/env bash
# Times `tolva export` of a whole bank, eight 60-second 96 kHz 24-bit stereo
# files, beside sox doing the same eight conversions, in one run: the median
# wall time of each, their ratio and the peak memory of each. tolva's time is
# all of it: loading (which decodes every file once to learn its peak), the
# conversion and the bank's folders.
# Usage: bench/cli.sh [RUNS]   (default 5 runs; run it when no build is busy)
set -euo pipefail
cd "$(dirname "$0")/.."

runs=${1:-5}
build=build/bench
data=$build/data

scripts/install-deps.sh --with-tests

launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTOLVA_BUILD_BENCH=ON "${launcher[@]}" >/dev/null
cmake --build "$build" --target tolva -j 2 >/dev/null
tolva=$build/tolva_artefacts/Release/tolva

mkdir -p "$data/in" "$data/cli" "$data/sox"

# The inputs of bench/run.sh: 96 kHz 24-bit stereo, a tone on the left and
# noise on the right, a different tone in each file.
inputs=()
for i in 1 2 3 4 5 6 7 8; do
    input=$data/in/slot$i.wav
    [[ -f "$input" ]] || sox -R -n -r 96000 -b 24 -c 2 "$input" synth 60 sine $((110 * i)) pinknoise vol 0.5
    inputs+=("$input")
done

tolva_bank() { "$tolva" export --out "$data/cli" "${inputs[@]}"; }
sox_bank() {
    for f in "${inputs[@]}"; do
        sox "$f" -b 16 -r 44100 "$data/sox/$(basename "$f")" remix 1
    done
}

# seconds COMMAND...: wall time of one run
seconds() {
    local start end
    start=$(date +%s.%N)
    "$@"
    end=$(date +%s.%N)
    awk -v s="$start" -v e="$end" 'BEGIN { print e - s }'
}

median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

# peak_kib COMMAND...: largest resident set of the command and its children
peak_kib() {
    /usr/bin/time -v "$@" 2>&1 >/dev/null | awk -F: '/Maximum resident set size/ { gsub(/ /, "", $2); print $2 }'
}

tolva_times=() sox_times=()
for ((r = 0; r < runs; r++)); do
    tolva_times+=("$(seconds tolva_bank)")
    sox_times+=("$(seconds sox_bank)")
done

tolva_median=$(printf '%s\n' "${tolva_times[@]}" | median)
sox_median=$(printf '%s\n' "${sox_times[@]}" | median)

echo "whole bank, 8 x 60 s 96 kHz 24-bit stereo -> 44.1 kHz 16-bit mono, median of $runs runs on $(nproc) cores:"
printf '  tolva export: %.3f s\n' "$tolva_median"
printf '  sox:          %.3f s\n' "$sox_median"
awk -v t="$tolva_median" -v s="$sox_median" 'BEGIN { printf "  tolva / sox:  %.3f\n", t / s }'
echo "peak memory (max resident set):"
echo "  tolva export: $(peak_kib "$tolva" export --out "$data/cli" "${inputs[@]}") KiB"
echo "  sox, one conversion after another: $(peak_kib bash -c "$(declare -f sox_bank); inputs=(${inputs[*]}); data=$data; sox_bank") KiB"
