#!/usr/bin/env bash
# Slicing in the real window: tones in slots 1 and 2 and a loop of four hits
# in slot 3; the edit view of slot 3, "Slice into slots...", then "Slice" with
# the onsets found as they come. The export then holds the tones in channels
# 1 and 2 and the four slices in channels 3 to 6, byte for byte what
# `tolva export --slice onsets` writes of the loop into channels 1 to 4.
# Leaves a screenshot of the slicing view in slicing.png.
# Usage (on a virtual screen): slice-into-slots.sh APP X11_WM TOLVA OUTPUT_DIR
set -euo pipefail

app=$1 X11_WM=$2 tolva=$3 out=$4
source "$(dirname "$0")/xvfb-app.sh"

work="$out/slice-into-slots"
rm -rf "$work"
mkdir -p "$work/sources" "$work/card" "$work/reference"

sox -n -r 44100 -b 16 -c 1 "$work/sources/Tone1.wav" synth 0.5 sine 330 vol 0.5
sox -n -r 44100 -b 16 -c 1 "$work/sources/Tone2.wav" synth 0.5 sine 440 vol 0.5

# Four bursts of noise, each louder than the last, each after a little silence.
for n in 1 2 3 4; do
    sox -n -r 44100 -b 16 -c 1 "$work/hit$n.wav" synth 0.3 whitenoise fade q 0 0.3 0.29 vol "0.$((n + 4))" pad 0.1 0.1
done
sox "$work"/hit{1,2,3,4}.wav "$work/sources/Loop.wav"

"$tolva" export --slice onsets "$work/sources/Loop.wav" --number 1 --out "$work/reference" >/dev/null
slices=$(cd "$work/reference/Bank 1" && ls -d [0-9] | tr '\n' ' ')
[[ "$slices" == "1 2 3 4 " ]] || fail "tolva found slices for channels $slices, not 1 to 4"

start_app "$app" "$work/app.log" "$work/sources/Tone1.wav" "$work/sources/Tone2.wav" "$work/sources/Loop.wav"
trap 'kill -9 "$APP_PID" 2>/dev/null || true' EXIT
wait_for_window 60
wait_until_steady "$WINDOW_ID" || fail "the window did not settle with its files loaded"

open_edit_view 3

# "Slice into slots..." lies in the view's top row, left of "Reset" (90 wide, 8 in from the right).
size=$(client_size "$EDIT_ID")
width=${size%x*} height=${size#*x}
click_in_client "$EDIT_ID" $((width - 8 - 90 - 8 - 75)) 24
wait_for_dialog "Slice sample 3" 10 || fail "no slicing view after pressing 'Slice into slots...'"
wait_until_steady "$EDIT_ID" || fail "the slicing view did not settle with its cuts"
import -window "$EDIT_ID" "$work/slicing.png"

# "Slice" is the bottom row's last button, 110 wide.
click_in_client "$EDIT_ID" $((width - 8 - 55)) $((height - 8 - 16))
wait_for_dialog "Edit sample 3" 10 || fail "'Slice' did not bring the edit view back"

close_edit_view

export_through_dialog "$work/card" "Bank 1"
close_window "$WINDOW_ID"
wait_for_exit 10 || fail "the application did not quit"

written=$(cd "$work/card/Bank 1" && find . -name "*.wav" | sort | tr '\n' ' ')
[[ "$written" == "./1/Tone1.wav ./2/Tone2.wav ./3/Loop1.wav ./4/Loop2.wav ./5/Loop3.wav ./6/Loop4.wav " ]] \
    || fail "the export holds $written"

for n in 1 2 3 4; do
    cmp -s "$work/card/Bank 1/$((n + 2))/Loop$n.wav" "$work/reference/Bank 1/$n/Loop$n.wav" \
        || fail "slot $((n + 2)) does not hold what tolva writes of slice $n"
done

echo "slice into slots passed: $written"
