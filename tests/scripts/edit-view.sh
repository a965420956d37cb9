#!/usr/bin/env bash
# Edits a sample as a user would, in the real window: starts with a tone in
# slot 1, opens its edit view with a double-click on the waveform (the view
# holds the keyboard as it opens: Escape closes it, with no click first), drags the
# start marker to about a quarter of the sample, closes the view and exports.
# The written file must be the tone from a zero crossing near a quarter on:
# its length is what remains, its first frames the source's from there,
# normalised as any sample. Screenshots of the view and of the edited slot
# are kept for a look.
# Usage (on a virtual screen, see virtual-screen.sh): edit-view.sh APP X11_WM OUTPUT_DIR
set -euo pipefail

app=$1 X11_WM=$2 out=$3
source "$(dirname "$0")/xvfb-app.sh"

work="$out/edit-view"
rm -rf "$work"
mkdir -p "$work/sources" "$work/card"

# One second of a 441 Hz sine at 44100 Hz: it crosses zero every 50 frames.
frames=44100
sox -n -r 44100 -b 16 -c 1 "$work/sources/Tone.wav" synth 1 sine 441 vol 0.5

start_app "$app" "$work/app.log" "$work/sources/Tone.wav"
trap 'kill -9 "$APP_PID" 2>/dev/null || true' EXIT
wait_for_window 60
wait_until_steady "$WINDOW_ID" || fail "the window did not settle with its file loaded"

open_edit_view
xdotool key Escape
deadline=$((SECONDS + 10))
while dialog_is_open "Edit sample 1"; do
    ((SECONDS < deadline)) || fail "Escape did not close the edit view that had just opened"
    sleep 0.2
done

open_edit_view

# The view's waveform starts 8 pixels in and 48 down; its start marker is at its left edge.
size=$(client_size "$EDIT_ID")
width=${size%x*}
wave_width=$((width - 16))
target_x=$((8 + wave_width / 4))
read -r -a origin <<<"$(window_origin "$EDIT_ID")"
move_pointer $((origin[0] + 9)) $((origin[1] + 150))
xdotool mousedown 1
for x in $(seq 20 20 "$target_x") "$target_x"; do
    move_pointer $((origin[0] + x)) $((origin[1] + 150))
    sleep 0.02
done
xdotool mouseup 1
wait_until_steady "$EDIT_ID" || fail "the edit view did not settle after the drag"
import -window root "$work/edit-view.png"

close_edit_view
screenshot_when_steady "$WINDOW_ID" "$work/edited-slot.png" || true

export_through_dialog "$work/card" "Bank 1"
written="$work/card/Bank 1/1/Tone.wav"

close_window "$WINDOW_ID"
wait_for_exit 10 || fail "the application did not quit"
[[ "$APP_STATUS" -eq 0 ]] || fail "the application exited with status $APP_STATUS"

# The start: what the export left off, near a quarter (11025) and on a crossing.
length=$(soxi -s "$written")
start=$((frames - length))
((start > 11025 - 600 && start < 11025 + 600)) || fail "the cut starts at frame $start, expected near 11025 ($length frames written)"
((start % 50 <= 1 || start % 50 >= 49)) || fail "the cut starts at frame $start, not at a zero crossing of the tone"

# The first frames are the source's from the start on, brought from 0.5 to
# 0.67, after the two silent frames of the standard resampler's latency.
sox "$work/sources/Tone.wav" -t dat - | awk -v s="$start" 'NR > 2 && NR - 3 >= s && NR - 3 < s + 20 { print $2 }' >"$work/source.txt"
sox "$written" -t dat - | awk 'NR > 2 && NR - 3 < 22 { print $2 }' >"$work/written.txt"
head -2 "$work/written.txt" | awk '$1 != 0 { bad++ } END { exit bad > 0 }' \
    || fail "the written sound does not start with the resampler's two silent frames: $(head -2 "$work/written.txt" | tr '\n' ' ')"
paste "$work/source.txt" <(tail -n +3 "$work/written.txt") \
    | awk '{ d = $1 * 0.67 / 0.5 - $2; if (d < 0) d = -d; if (d > 0.0005) bad++ } END { exit bad > 0 || NR != 20 }' \
    || fail "the first frames are not the source's from frame $start: $(paste "$work/source.txt" <(tail -n +3 "$work/written.txt") | head -5 | tr '\n' ' ')"

echo "edit view passed: cut from frame $start, $length frames written"
