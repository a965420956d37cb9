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
#   stereo file, and its idle CPU use and memory with 0 and 8 slots loaded;
#   (bench/window-export.sh) the longest stall while eight 10-minute samples
#   export;
#   (bench/edit-view.sh) how soon the edit view makes a change of one of
#   the 60-second files heard and drawn; and (bench/slice-view.sh) how soon
#   the slicing view draws the cuts of a 60-second loop, on opening and
#   after a change of the sensitivity.
# Usage: bench/run.sh [RUNS]   (default 5 runs; run it when no build is busy)
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/lib.sh

runs=${1:-5}
build_bench tolva_export_bench tolva_roundtrip_bench VeskTolvaBankMaker x11_wm
build=$bench_build
data=$bench_data
bench=$build/bench/tolva_export_bench
roundtrip_bench=$build/bench/tolva_roundtrip_bench
app="$build/VeskTolvaBankMaker_artefacts/Release/Vesk Tolva Bank Maker"

make_bank_inputs
inputs=("${BANK_INPUTS[@]}")
make_input "$data/in/short.wav" 10 9
make_input "$data/in/long.wav" 600 10
make_input "$data/in/hour.wav" 3600 11 16
mkdir -p "$data/export"

# export_seconds [--serial]: the export alone, as the tool times it, with
# what earlier runs wrote on the disk first (see seconds).
export_seconds() {
    sync
    "$bench" "$@" "$data/export" "${inputs[@]}" | awk '/export seconds/ { print $3 }'
}

parallel_times=() serial_times=() sox_times=()
for ((r = 0; r < runs; r++)); do
    parallel_times+=("$(export_seconds)")
    serial_times+=("$(export_seconds --serial)")
    sox_times+=("$(seconds sox_bank "$data/sox")")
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

echo "peak memory (max resident set):"
echo "  export, whole bank, parallel: $(peak_kib "$bench" "$data/export" "${inputs[@]}") KiB"
echo "  export, whole bank, serial:   $(peak_kib "$bench" --serial "$data/export" "${inputs[@]}") KiB"
echo "  sox, whole bank:              $(peak_kib bash -c "source bench/lib.sh; BANK_INPUTS=(${inputs[*]}); sox_bank $data/sox") KiB"
echo "  export, one 10 s sample:      $(peak_kib "$bench" "$data/export" "$data/in/short.wav") KiB"
echo "  export, one 10 min sample:    $(peak_kib "$bench" "$data/export" "$data/in/long.wav") KiB"

# The whole bank once more, as the card that the round trip opens.
rm -rf "$data/card" "$data/roundtrip"
"$bench" "$data/card" "${inputs[@]}" >/dev/null

echo "reopened bank, 8 x 60 s module samples (one run after a warm-up; each export syncs to the disk):"
"$roundtrip_bench" "$data/card/Bank 1" "$data/roundtrip" >/dev/null
"$roundtrip_bench" "$data/card/Bank 1" "$data/roundtrip"
echo "  peak memory, open and both exports: $(peak_kib "$roundtrip_bench" "$data/card/Bank 1" "$data/roundtrip") KiB"

# The window's files, each set alone in a folder for the open dialog (hard
# links: the data is not copied). The eight samples are the 10-minute file.
rm -rf "$data/window"
mkdir -p "$data/window/hour" "$data/window/eight"
ln "$data/in/hour.wav" "$data/window/hour/"
for i in 1 2 3 4 5 6 7 8; do
    ln "$data/in/long.wav" "$data/window/eight/ten$i.wav"
done

echo "the window (release build, under Xvfb):"
xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" bench/window.sh "$app" "$build/tests/tools/x11_wm" \
    "$PWD/$data/window/hour" "$PWD/$data/window/eight" "$PWD/$build/window"
xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" bench/window-export.sh "$app" "$build/tests/tools/x11_wm" \
    "$PWD/$data/window/eight" "$PWD/$build/window-export"
xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" bench/edit-view.sh "$app" "$build/tests/tools/x11_wm" \
    "$PWD/${inputs[0]}" "$PWD/$build/edit-view"
make_drum_loop "$data/loop60.wav"
xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" bench/slice-view.sh "$app" "$build/tests/tools/x11_wm" \
    "$PWD/$data/loop60.wav" "$PWD/$build/slice-view"
