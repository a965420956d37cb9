#!/usr/bin/env bash
# Times `tolva export` of a whole bank, eight 60-second 96 kHz 24-bit stereo
# files, beside sox doing the same eight conversions and cat reading the same
# eight files, in one run: the median wall time of each, tolva's ratio to
# both, and the peak memory of tolva and sox. tolva's time is all of it:
# loading (which decodes each file once, keeping what the export reads), the
# conversion and the bank's folders.
# Every reader finds the inputs in the page cache: cat reads them once before
# the timing starts, so cat's time is the cost of reading them, not the disk's.
# Each export is timed plain and with edits (trim, reverse, fade). With a
# REVISION, tolva built from that revision is timed in the same runs
# ("before"), and the banks of both builds are compared byte for byte.
# Usage: bench/cli.sh [RUNS] [REVISION]   (default 5 runs; run it when no build is busy)
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/lib.sh

runs=${1:-5}
revision=${2:-}
build_bench tolva
tolva=$bench_build/tolva_artefacts/Release/tolva
before_tolva=$bench_build/cli-before/tolva_artefacts/Release/tolva
[[ -n $revision ]] && build_tolva_at "$revision" "$bench_build/cli-before-src" "$bench_build/cli-before"
make_bank_inputs

# export_bank TOLVA OUT [OPTION...]
export_bank() { "$1" export --out "$2" "${@:3}" "${BANK_INPUTS[@]}" >/dev/null; }
edits=(--trim-silence=40 --reverse --fade-out 10)
cat_bank() { cat "${BANK_INPUTS[@]}" >/dev/null; }
mkdir -p "$bench_data"/cli{,-edited,-before,-before-edited}

if pgrep -f "cmake --build" >/dev/null; then
    echo "warning: a build is running; the figures below share the cores with it" >&2
fi

cat_bank
tolva_times=() before_times=() edited_times=() before_edited_times=() sox_times=() cat_times=()
time_this_build() {
    tolva_times+=("$(seconds export_bank "$tolva" "$bench_data/cli")")
    edited_times+=("$(seconds export_bank "$tolva" "$bench_data/cli-edited" "${edits[@]}")")
}
time_before() {
    before_times+=("$(seconds export_bank "$before_tolva" "$bench_data/cli-before")")
    before_edited_times+=("$(seconds export_bank "$before_tolva" "$bench_data/cli-before-edited" "${edits[@]}")")
}
# With a REVISION the builds take turns at going first: a process that
# follows one that has just freed hundreds of megabytes starts cheaper, and
# neither build may always get that.
for ((r = 0; r < runs; r++)); do
    cat_times+=("$(seconds cat_bank)")
    if [[ -z $revision ]]; then
        time_this_build
    elif ((r % 2 == 0)); then
        time_this_build
        time_before
    else
        time_before
        time_this_build
    fi
    sox_times+=("$(seconds sox_bank "$bench_data/sox")")
done

median_of() { printf '%s\n' "$@" | median; }
tolva_median=$(median_of "${tolva_times[@]}")
sox_median=$(median_of "${sox_times[@]}")
cat_median=$(median_of "${cat_times[@]}")

# report NAME SECONDS: the time and its ratios to sox and cat
report() {
    awk -v n="$1" -v t="$2" -v s="$sox_median" -v c="$cat_median" \
        'BEGIN { printf "  %-13s %.3f s   sox / it: %.2f   it / cat: %.2f\n", n ":", t, s / t, t / c }'
}

echo "whole bank, 8 x 60 s 96 kHz 24-bit stereo -> 44.1 kHz 16-bit mono, median of $runs runs on $(nproc) cores,"
echo "inputs in the page cache (read once before timing):"
report "tolva export" "$tolva_median"
[[ -n $revision ]] && report "before" "$(median_of "${before_times[@]}")"
printf '  %-13s %.3f s\n' "sox:" "$sox_median"
printf '  %-13s %.3f s\n' "cat:" "$cat_median"
echo "with ${edits[*]}:"
report "tolva export" "$(median_of "${edited_times[@]}")"
[[ -n $revision ]] && report "before" "$(median_of "${before_edited_times[@]}")"
if [[ -n $revision ]]; then
    for bank in cli cli-edited; do
        diff -r "$bench_data/$bank" "$bench_data/${bank/cli/cli-before}" >/dev/null \
            && echo "  $bank: the banks of both builds are the same, byte for byte" \
            || echo "  $bank: THE BANKS OF THE TWO BUILDS DIFFER"
    done
fi
echo "peak memory (max resident set):"
echo "  tolva export: $(peak_kib "$tolva" export --out "$bench_data/cli" "${BANK_INPUTS[@]}") KiB"
[[ -n $revision ]] && echo "  before:       $(peak_kib "$before_tolva" export --out "$bench_data/cli-before" "${BANK_INPUTS[@]}") KiB"
echo "  sox, one conversion after another: $(peak_kib bash -c "source bench/lib.sh; BANK_INPUTS=(${BANK_INPUTS[*]}); sox_bank $bench_data/sox") KiB"
