#!/usr/bin/env bash
# Exports a bank as a user would, in the real window: loads two generated files
# into slots 1 and 3 through their open buttons and the file dialog, types the
# bank number and name, presses "Export", picks a fresh folder in the dialog,
# then checks the written folder tree and files.
# Usage (on a virtual screen, see virtual-screen.sh): export-as-user.sh APP X11_WM OUTPUT_DIR
set -euo pipefail

app=$1 X11_WM=$2 out=$3
source "$(dirname "$0")/xvfb-app.sh"

work="$out/export-as-user"
rm -rf "$work"
mkdir -p "$work/sources" "$work/card"

# A 48 kHz stereo tone peaking at 0.5 and a 22050 Hz mono one peaking at 0.4.
sox -n -r 48000 -b 24 -c 2 "$work/sources/Kick.wav" synth 0.5 sine 60 vol 0.5
sox -n -r 22050 -b 16 -c 1 "$work/sources/Snare.wav" synth 0.3 sine 300 vol 0.4

start_app "$app" "$work/app.log"
trap 'kill -9 "$APP_PID" 2>/dev/null || true' EXIT
wait_for_window 60
wait_until_steady "$WINDOW_ID" || fail "the window did not settle after starting"

# The sources folder lists Kick.wav first and Snare.wav second.
open_dialog "${slot1_open[@]}" "Select a Wave/AIF/MP3 file to play..."
choose_files_in_dialog "Select a Wave/AIF/MP3 file to play..." "$work/sources/" 1 1
open_dialog "${slot3_open[@]}" "Select a Wave/AIF/MP3 file to play..."
choose_files_in_dialog "Select a Wave/AIF/MP3 file to play..." "$work/sources/" 2 2

type_into_field "${bank_number[@]}" 7
type_into_field "${bank_name[@]}" Drums
wait_until_steady "$WINDOW_ID" || fail "the window did not settle once the bank was named"
import -window root "$work/before-export.png"

export_through_dialog "$work/card" "Bank 7"
import -window root "$work/after-export.png"

close_window "$WINDOW_ID"
wait_for_exit 10 || fail "the application did not quit"
[[ "$APP_STATUS" -eq 0 ]] || fail "the application exited with status $APP_STATUS"

# The tree: only the loaded slots' channel folders, the samples and info.txt.
tree=$(cd "$work/card" && find . -mindepth 1 | sort | tr '\n' '|')
expected="./Bank 7|./Bank 7/1|./Bank 7/1/Kick.wav|./Bank 7/3|./Bank 7/3/Snare.wav|./Bank 7/info.txt|"
[[ "$tree" == "$expected" ]] || fail "written tree is '$tree', expected '$expected'"

[[ "$(od -An -c "$work/card/Bank 7/info.txt" | tr -d ' \n')" == "Drums" ]] || fail "info.txt does not hold exactly Drums"

# check_sample FILE FRAMES: mono, 44100 Hz, 16-bit WAV of that many frames, peak at 0.67.
check_sample() {
    local file="$work/card/Bank 7/$1"
    [[ "$(soxi -t "$file")" == wav ]] || fail "$1 is not a WAV file"
    [[ "$(soxi -c "$file")" == 1 ]] || fail "$1 has $(soxi -c "$file") channels"
    [[ "$(soxi -r "$file")" == 44100 ]] || fail "$1 has the rate $(soxi -r "$file")"
    [[ "$(soxi -b "$file")" == 16 ]] || fail "$1 has $(soxi -b "$file") bits"
    [[ "$(soxi -e "$file")" == "Signed Integer PCM" ]] || fail "$1 is $(soxi -e "$file")"
    [[ "$(soxi -s "$file")" == "$2" ]] || fail "$1 has $(soxi -s "$file") frames, expected $2"

    local peak
    peak=$(sox "$file" -n stat 2>&1 | awk '/Maximum amplitude/ { hi = $3 } /Minimum amplitude/ { lo = -$3 }
                                           END { print (hi > lo) ? hi : lo }')
    awk -v p="$peak" 'BEGIN { exit !(p > 0.66 && p < 0.68) }' || fail "$1 peaks at $peak, expected 0.67"
}

# 24000 frames at 48000 Hz give 22050; 6615 frames at 22050 Hz give 13230.
check_sample 1/Kick.wav 22050
check_sample 3/Snare.wav 13230

echo "export as a user passed: $tree"
