#!/usr/bin/env bash
# Keeps the work however the program ends. Starts it with three files, renames
# the second slot, numbers and names the bank, waits until the autosave holds
# it and kills it (SIGKILL): the next start brings back the three slots, their names and the
# bank's number and name, as its export shows. That run quits normally, and
# the start after it is empty.
# Usage (on a virtual screen, see virtual-screen.sh): restore-after-kill.sh APP X11_WM OUTPUT_DIR
set -euo pipefail

app=$1 X11_WM=$2 out=$3
source "$(dirname "$0")/xvfb-app.sh"

work="$out/restore-after-kill"
rm -rf "$work"
mkdir -p "$work/sources" "$work/card-restored"

sox -n -r 44100 -b 16 -c 1 "$work/sources/Kick.wav" synth 0.2 sine 60 vol 0.5
sox -n -r 44100 -b 16 -c 1 "$work/sources/Snare.wav" synth 0.15 sine 200 vol 0.5
sox -n -r 44100 -b 16 -c 1 "$work/sources/Hat.wav" synth 0.1 sine 3000 vol 0.5

slot2_name=(357 137)

tree() { (cd "$1" && find . -mindepth 1 | sort | tr '\n' '|'); }

start_app "$app" "$work/app.log" "$work/sources/Kick.wav" "$work/sources/Snare.wav" "$work/sources/Hat.wav"
trap 'kill -9 "$APP_PID" 2>/dev/null || true' EXIT
wait_for_window 60
wait_until_steady "$WINDOW_ID" || fail "the window did not settle after starting with three files"
type_into_field "${slot2_name[@]}" Snr
type_into_field "${bank_number[@]}" 7
type_into_field "${bank_name[@]}" Drums
wait_for_autosave Drums
kill -9 "$APP_PID"
wait "$APP_PID" 2>/dev/null || true

start_app "$app" "$work/app.log"
wait_for_window 60
wait_until_steady "$WINDOW_ID" || fail "the window did not settle after restoring the bank"
export_through_dialog "$work/card-restored" "Bank 7"

expected="./Bank 7|./Bank 7/1|./Bank 7/1/Kick.wav|./Bank 7/2|./Bank 7/2/Snr.wav|./Bank 7/3|./Bank 7/3/Hat.wav|./Bank 7/info.txt|"
[[ "$(tree "$work/card-restored")" == "$expected" ]] || fail "after the kill the bank gave '$(tree "$work/card-restored")', expected '$expected'"
[[ "$(cat "$work/card-restored/Bank 7/info.txt")" == "Drums" ]] || fail "the restored bank is named '$(cat "$work/card-restored/Bank 7/info.txt")'"

close_window "$WINDOW_ID"
wait_for_exit 10 || fail "the application did not quit"

# screenshot_of_start LOG PNG: starts the program, takes a screenshot once it is steady, quits.
screenshot_of_start() {
    start_app "$app" "$1"
    wait_for_window 60
    screenshot_when_steady "$WINDOW_ID" "$2"
    close_window "$WINDOW_ID"
    wait_for_exit 10 || fail "the application did not quit"
}

screenshot_of_start "$work/app.log" "$work/after-quit.png"
mkdir -p "$work/fresh"
screenshot_of_start "$work/fresh/app.log" "$work/fresh.png"

differing=$(compare -metric AE "$work/after-quit.png" "$work/fresh.png" null: 2>&1 || true)
[[ "$differing" == "0" ]] || fail "after a normal quit the window is not as at a first start: $differing pixels differ"
[[ -f "$work/state-app/vesk-tolva-bank-maker/last-before-quitting.tolva" ]] || fail "the last bank before quitting was not kept"
grep -q '"Drums"' "$work/state-app/vesk-tolva-bank-maker/last-before-quitting.tolva" || fail "the last bank before quitting is not the bank restored"

echo "restore after kill passed: $expected"
