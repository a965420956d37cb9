#!/usr/bin/env bash
# Times the export's conversion of a whole bank, eight 60-second 96 kHz 24-bit
# stereo files, against sox doing the same eight conversions, and prints the
# median wall time of each, their ratio and the peak memory of each; then the
# export's peak memory for a 10-second and a 10-minute sample. Then opens the
# exported bank as the editor opens one from the card and exports it again,
# with its samples written back unchanged and, for comparison, converted.
# Usage: bench/run.sh [RUNS]   (default 5 runs; run it when no build is busy)
set -euo pipefail
cd "$(dirname "$0")/.."

runs=${1:-5}
build=build/bench
data=$build/data

scripts/install-deps.sh --with-tests

launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTOLVA_BUILD_BENCH=ON "${launcher[@]}" >/dev/null
cmake --build "$build" --target tolva_export_bench tolva_roundtrip_bench >/dev/null
bench=$build/bench/tolva_export_bench
roundtrip_bench=$build/bench/tolva_roundtrip_bench

mkdir -p "$data/in" "$data/export" "$data/sox"

# make_input FILE SECONDS SEED: 96 kHz 24-bit stereo, a tone on the left and
# noise on the right, a different tone in each file.
make_input() {
    [[ -f "$1" ]] || sox -R -n -r 96000 -b 24 -c 2 "$1" synth "$2" sine $((110 * $3)) pinknoise vol 0.5
}

inputs=()
for i in 1 2 3 4 5 6 7 8; do
    make_input "$data/in/slot$i.wav" 60 "$i"
    inputs+=("$data/in/slot$i.wav")
done
make_input "$data/in/short.wav" 10 9
make_input "$data/in/long.wav" 600 10

export_bank() { "$bench" "$data/export" "${inputs[@]}"; }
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

export_times=() sox_times=()
for ((r = 0; r < runs; r++)); do
    export_times+=("$(seconds export_bank)")
    sox_times+=("$(seconds sox_bank)")
done

export_median=$(printf '%s\n' "${export_times[@]}" | median)
sox_median=$(printf '%s\n' "${sox_times[@]}" | median)
inputs_list="${inputs[*]}"

echo "whole bank, 8 x 60 s 96 kHz 24-bit stereo -> 44.1 kHz 16-bit mono, median of $runs runs:"
printf '  export: %.3f s\n' "$export_median"
printf '  sox:    %.3f s\n' "$sox_median"
awk -v e="$export_median" -v s="$sox_median" 'BEGIN { printf "  export / sox: %.3f\n", e / s }'
echo "peak memory (max resident set):"
echo "  export, whole bank: $(peak_kib "$bench" "$data/export" "${inputs[@]}") KiB"
echo "  sox, whole bank:    $(peak_kib bash -c "for f in $inputs_list; do sox \"\$f\" -b 16 -r 44100 $data/sox/out.wav remix 1; done") KiB"
echo "  export, one 10 s sample:    $(peak_kib "$bench" "$data/export" "$data/in/short.wav") KiB"
echo "  export, one 10 min sample:  $(peak_kib "$bench" "$data/export" "$data/in/long.wav") KiB"

# The exported samples as a bank on a card, one per channel folder.
rm -rf "$data/card" "$data/roundtrip"
for i in 1 2 3 4 5 6 7 8; do
    mkdir -p "$data/card/Bank 1/$i"
    cp "$data/export/slot$i.wav" "$data/card/Bank 1/$i/"
done

echo "reopened bank, 8 x 60 s module samples (one run after a warm-up; each export syncs to the disk):"
"$roundtrip_bench" "$data/card/Bank 1" "$data/roundtrip" >/dev/null
"$roundtrip_bench" "$data/card/Bank 1" "$data/roundtrip"
echo "  peak memory, open and both exports: $(peak_kib "$roundtrip_bench" "$data/card/Bank 1" "$data/roundtrip") KiB"
