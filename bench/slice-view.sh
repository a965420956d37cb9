#!/usr/bin/env bash
# How soon the window's slicing view draws the cuts, measured on the real
# application under Xvfb with a loop in slot 1: "Slice into slots..." opens
# the view, which analyses the loop and draws its onsets; then the
# sensitivity slider is set eight times, each time picking again from the
# same analysis. From the application's benchmark log: "cuts drawn", in ms
# from the change (or the view's opening) to the waveform drawn with the
# cuts found.
# Usage (under xvfb-run): bench/slice-view.sh APP X11_WM LOOP WORK_DIR
set -euo pipefail

app=$1 X11_WM=$2 loop=$3 work=$4
source "$(dirname "$0")/../tests/scripts/xvfb-app.sh"
source "$(dirname "$0")/window-lib.sh"
mkdir -p "$work"

edit_view_of "$app" "$loop" "$work"
log=$BENCHMARK_LOG

# drawn_count: how many times the log says cuts were drawn.
drawn_count() { grep -c " cuts drawn " "$log" || true; }

# wait_for_drawn N: until the cuts have been drawn N times.
wait_for_drawn() {
    local deadline=$((SECONDS + 30))
    until (($(drawn_count) >= $1)); do
        ((SECONDS < deadline)) || fail "the cuts were drawn $(drawn_count) times, not $1"
        sleep 0.1
    done
}

# In a view of 900 x 440: "Slice into slots..." left of "Reset" in the top
# row; the sensitivity slider's track from x 118 to about 298 at y 64.
width=$(client_size "$EDIT_ID"); width=${width%x*}
click_in_client "$EDIT_ID" $((width - 8 - 90 - 8 - 75)) 24
wait_for_dialog "Slice sample 1" 10 || fail "no slicing view"
wait_for_drawn 1

count=1
for x in 140 260 180 290 150 230 200 270; do
    click_in_client "$EDIT_ID" "$x" 64
    count=$((count + 1))
    wait_for_drawn "$count"
done

close_window "$EDIT_ID"
sleep 0.5
close_window "$WINDOW_ID"
wait_for_exit 20 || true

awk '$2 == "cuts" && $3 == "drawn" { print $4 }' "$log" | head -1 \
    | awk '{ printf "  slicing view, %s: onsets analysed, picked and drawn on opening: %.1f ms\n", name, $1 }' name="$(basename "$loop")"
awk '$2 == "cuts" && $3 == "drawn" { print $4 }' "$log" | tail -n +2 | sort -n \
    | awk '{ v[NR] = $1 } END { printf "  slicing view: picked again and drawn after a change of the sensitivity: %d changes, median %.1f ms, longest %.1f ms\n", NR, v[int((NR + 1) / 2)], v[NR] }'
