#!/usr/bin/env bash
# Checks that the conversion menu's choices outlive the program: a first run
# right-clicks "Export" and picks mono from the right channel in the menu; a
# second run finds the choice ticked, loads a file whose sound is all on the
# right, exports it, and the written sample holds that sound at 0.67 of full
# scale (the first channel, the standard choice, would be silent).
# Usage (on a virtual screen, see virtual-screen.sh): conversion-menu.sh APP X11_WM OUTPUT_DIR
set -euo pipefail

app=$1 X11_WM=$2 out=$3
source "$(dirname "$0")/xvfb-app.sh"

work="$out/conversion-menu"
rm -rf "$work"
mkdir -p "$work/sources" "$work/card"
settings="$work/settings/Vesk Tolva Bank Maker.settings"

# Silence on the left, a tone peaking at 0.5 on the right.
sox -n -r 48000 -b 24 -c 2 "$work/sources/Right.wav" synth 0.5 sine 440 vol 0.5 remix 0 1

# open_conversion_menu: right-clicks "Export" until its menu shows.
open_conversion_menu() {
    local attempt deadline
    for attempt in 1 2 3; do
        click_at "$WINDOW_ID" "${export_button[@]}" 3
        deadline=$((SECONDS + 5))
        while ((SECONDS < deadline)); do
            xdotool search --onlyvisible --name "^menu\$" >/dev/null 2>&1 && return 0
            sleep 0.2
        done
    done
    fail "no menu after right-clicking Export"
}

# run_app LOG: starts the application and waits for its window.
run_app() {
    start_app "$app" "$1"
    wait_for_window 60
    wait_until_steady "$WINDOW_ID" || fail "the window did not settle after starting"
}

# quit_app: closes the window and expects a clean exit.
quit_app() {
    close_window "$WINDOW_ID"
    wait_for_exit 60 || fail "the application did not quit"
    [[ "$APP_STATUS" -eq 0 ]] || fail "the application exited with status $APP_STATUS"
}

trap 'kill -9 "$APP_PID" 2>/dev/null || true' EXIT

# First run: the menu lists the two resamplers, the four mono sources and the
# two dithers; the arrow keys skip the section headers.
run_app "$work/first-run.log"
open_conversion_menu
import -window root "$work/menu-first-run.png"
xdotool key Down Down Down Down Down Down Return

deadline=$((SECONDS + 30))
until grep -q 'name="mono" val="right"' "$settings" 2>/dev/null; do
    ((SECONDS < deadline)) || fail "the settings file does not hold mono from the right channel"
    sleep 0.2
done
quit_app

# Second run: the choice is still made, and the export follows it.
run_app "$work/second-run.log"
open_conversion_menu
import -window root "$work/menu-second-run.png"
xdotool key Escape
wait_until_steady "$WINDOW_ID" || fail "the window did not settle once the menu closed"

open_dialog "${slot1_open[@]}" "Select a Wave/AIF/MP3 file to play..."
choose_files_in_dialog "Select a Wave/AIF/MP3 file to play..." "$work/sources/" 1 1
export_through_dialog "$work/card" "Bank 1"
exported="$work/card/Bank 1/1/Right.wav"
import -window root "$work/after-export.png"
quit_app

peak=$(sox "$exported" -n stat 2>&1 | awk '/Maximum amplitude/ { hi = $3 } /Minimum amplitude/ { lo = -$3 }
                                          END { print (hi > lo) ? hi : lo }')
awk -v p="$peak" 'BEGIN { exit !(p > 0.66 && p < 0.68) }' || fail "the export peaks at $peak, expected 0.67 from the right channel"

echo "conversion menu passed: mono from the right channel kept between runs, export peaks at $peak"
