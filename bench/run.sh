#!/usr/bin/env bash
# Benchmarks of the export and of the window, printed in one run:
# - the whole-bank export of eight 60-second 96 kHz 24-bit stereo files, with
#   the slots converted in parallel and one after the other, beside sox doing
#   the same eight conversions, with each ratio (medians of RUNS runs);
# - the export's peak memory for one 10-second and one 10-minute sample;
# - the exported bank opened again as the editor opens one from the card and
#   exported again, its samples written back unchanged and, for comparison,
#   converted;
# - the window (bench/window.sh, under Xvfb): loading a 60-minute 96 kHz
#   stereo file, and its idle CPU use and memory with 0 and 8 slots loaded.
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
cmake --build "$build" --target tolva_export_bench tolva_roundtrip_bench VeskTolvaBankMaker x11_wm >/dev/null
bench=$build/bench/tolva_export_bench
roundtrip_bench=$build/bench/tolva_roundtrip_bench
app="$build/VeskTolvaBankMaker_artefacts/Release/Vesk Tolva Bank Maker"

mkdir -p "$data/in" "$data/export" "$data/sox"

# make_input FILE SECONDS SEED [BITS]: 96 kHz stereo, a tone on the left and
# noise on the right, a different tone in each file.
make_input() {
    [[ -f "$1" ]] || sox -R -n -r 96000 -b "${4:-24}" -c 2 "$1" synth "$2" sine $((110 * $3)) pinknoise vol 0.5
}

inputs=()
for i in 1 2 3 4 5 6 7 8; do
    make_input "$data/in/slot$i.wav" 60 "$i"
    inputs+=("$data/in/slot$i.wav")
done
make_input "$data/in/short.wav" 10 9
make_input "$data/in/long.wav" 600 10
make_input "$data/in/hour.wav" 3600 11 16

# export_seconds [--serial]: the export alone, as the tool times it.
export_seconds() { "$bench" "$@" "$data/export" "${inputs[@]}" | awk '/export seconds/ { print $3 }'; }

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

parallel_times=() serial_times=() sox_times=()
for ((r = 0; r < runs; r++)); do
    parallel_times+=("$(export_seconds)")
    serial_times+=("$(export_seconds --serial)")
    sox_times+=("$(seconds sox_bank)")
done

parallel=$(printf '%s\n' "${parallel_times[@]}" | median)
serial=$(printf '%s\n' "${serial_times[@]}" | median)
sox_median=$(printf '%s\n' "${sox_times[@]}" | median)

echo "whole bank, 8 x 60 s 96 kHz 24-bit stereo -> 44.1 kHz 16-bit mono, median of $runs runs ($(nproc) cores):"
printf '  export, parallel: %.3f s   (%.3f of sox, sox / export %.2f)\n' "$parallel" \
    "$(awk -v e="$parallel" -v s="$sox_median" 'BEGIN { print e / s }')" "$(awk -v e="$parallel" -v s="$sox_median" 'BEGIN { print s / e }')"
printf '  export, serial:   %.3f s   (%.3f of sox, sox / export %.2f)\n' "$serial" \
    "$(awk -v e="$serial" -v s="$sox_median" 'BEGIN { print e / s }')" "$(awk -v e="$serial" -v s="$sox_median" 'BEGIN { print s / e }')"
printf '  sox:              %.3f s\n' "$sox_median"
awk -v p="$parallel" -v s="$serial" 'BEGIN { printf "  serial / parallel: %.2f\n", s / p }'

inputs_list="${inputs[*]}"
echo "peak memory (max resident set):"
echo "  export, whole bank, parallel: $(peak_kib "$bench" "$data/export" "${inputs[@]}") KiB"
echo "  export, whole bank, serial:   $(peak_kib "$bench" --serial "$data/export" "${inputs[@]}") KiB"
echo "  sox, whole bank:              $(peak_kib bash -c "for f in $inputs_list; do sox \"\$f\" -b 16 -r 44100 $data/sox/out.wav remix 1; done") KiB"
echo "  export, one 10 s sample:      $(peak_kib "$bench" "$data/export" "$data/in/short.wav") KiB"
echo "  export, one 10 min sample:    $(peak_kib "$bench" "$data/export" "$data/in/long.wav") KiB"

# The whole bank once more, as the card that the round trip opens.
rm -rf "$data/card" "$data/roundtrip"
"$bench" "$data/card" "${inputs[@]}" >/dev/null

echo "reopened bank, 8 x 60 s module samples (one run after a warm-up; each export syncs to the disk):"
"$roundtrip_bench" "$data/card/Bank 1" "$data/roundtrip" >/dev/null
"$roundtrip_bench" "$data/card/Bank 1" "$data/roundtrip"
echo "  peak memory, open and both exports: $(peak_kib "$roundtrip_bench" "$data/card/Bank 1" "$data/roundtrip") KiB"

echo "the window (release build, under Xvfb):"
xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" bench/window.sh "$app" "$build/tests/tools/x11_wm" \
    "$PWD/$data/in/hour.wav" "$PWD/$data/in/long.wav" "$PWD/$build/window"
