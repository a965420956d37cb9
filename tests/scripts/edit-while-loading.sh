#!/usr/bin/env bash
# Loads a long file into slot 1 and names the bank while the file loads: the
# window must take the edit at once, and the load must still end in the slot.
# Then exports the bank and checks the name and the sample that were written.
# Usage (on a virtual screen, see virtual-screen.sh): edit-while-loading.sh APP X11_WM OUTPUT_DIR
set -euo pipefail

app=$1 X11_WM=$2 out=$3
source "$(dirname "$0")/xvfb-app.sh"

work="$out/edit-while-loading"
rm -rf "$work"
mkdir -p "$work/source" "$work/card"

# Half an hour of 96 kHz stereo: its load takes seconds.
sox -n -r 96000 -b 16 -c 2 "$work/source/Long.wav" synth 1800 sine 100 vol 0.5
trap 'kill -9 "${APP_PID:-}" 2>/dev/null || true; rm -f "$work/source/Long.wav" "$work/card/Bank 1/1/Long.wav"' EXIT

# A point of slot 1's play icon: border grey while the slot has no sample, dark once it has.
slot1_play_icon=(197 129)
BORDER=CFD7DF DARK_TEXT=1F2328

start_app "$app" "$work/app.log"
wait_for_window 60
wait_until_steady "$WINDOW_ID" || fail "the window did not settle after starting"

open_dialog "${slot1_open[@]}" "Select a Wave/AIF/MP3 file to play..."
choose_files_in_dialog "Select a Wave/AIF/MP3 file to play..." "$work/source/" 1 1
type_into_field "${bank_name[@]}" Loading
editor_screenshot "$work/while-loading.png"
[[ "$(pixel "$work/while-loading.png" "${slot1_play_icon[@]}")" == "$BORDER" ]] \
    || fail "the file had loaded before the bank name was typed; the test needs a longer file"

deadline=$((SECONDS + 180))
until editor_screenshot "$work/loading.png" && [[ "$(pixel "$work/loading.png" "${slot1_play_icon[@]}")" == "$DARK_TEXT" ]]; do
    ((SECONDS < deadline)) || fail "the long file did not finish loading"
    sleep 0.5
done
editor_screenshot "$work/loaded.png"

export_through_dialog "$work/card" "Bank 1" 120

close_window "$WINDOW_ID"
wait_for_exit 30 || fail "the application did not quit"
[[ "$APP_STATUS" -eq 0 ]] || fail "the application exited with status $APP_STATUS"

[[ "$(cat "$work/card/Bank 1/info.txt")" == "Loading" ]] || fail "info.txt holds '$(cat "$work/card/Bank 1/info.txt")', not the name typed during the load"

# 172800000 frames at 96000 Hz give 79380000 at 44100 Hz, to a frame or two.
frames=$(soxi -s "$work/card/Bank 1/1/Long.wav")
((frames > 79379990 && frames < 79380010)) || fail "the sample has $frames frames"

echo "edit while loading passed: the name was taken and the $frames-frame sample written"
