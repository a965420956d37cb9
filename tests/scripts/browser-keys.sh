#!/usr/bin/env bash
# The sample browser heard as a listener would hear it: the program starts
# with --browse at a folder of tones of different pitches, under Xvfb with a
# PulseAudio null sink behind ALSA (with-null-sink.sh), and the sink's
# monitor is recorded after the keys. Down three times plays the third file
# (told by its pitch); a held Down plays nothing while it auto-repeats, and
# the file where it stops plays once let go. Enter places the selected file
# into the next empty slot, Shift+4 into slot 4: the export, once Ctrl+B has
# hidden the browser, holds them there.
# Usage: with-null-sink.sh virtual-screen.sh ... browser-keys.sh APP X11_WM OUTPUT_DIR
set -euo pipefail

app=$1 X11_WM=$2 out=$3
source "$(dirname "$0")/xvfb-app.sh"

work="$out/browser-keys"
rm -rf "$work"
mkdir -p "$work/sources" "$work/card"

# File N is a tone of 200 + 100 N Hz: "01 tone 300.wav" and on.
for n in $(seq 1 20); do
    name=$(printf "%02d tone %d" "$n" $((200 + 100 * n)))
    sox -n -r 44100 -b 16 -c 1 "$work/sources/$name.wav" synth 4 sine $((200 + 100 * n)) vol 0.5
done

start_app "$app" "$work/app.log" --browse "$work/sources"
trap 'kill -9 "$APP_PID" 2>/dev/null || true; kill "${recorder:-}" 2>/dev/null || true' EXIT
wait_for_window 60
# Until the list shows the folder with its columns filled in.
wait_until_steady "$WINDOW_ID" || fail "the window did not settle"

# record FILE SECONDS: records the sink for that long.
record() {
    parec -d "$TOLVA_NULL_SINK_MONITOR" --format=float32le --rate="$TOLVA_NULL_SINK_RATE" --channels=2 --raw "$1" &
    recorder=$!
    sleep "$2"
    kill "$recorder"
    wait "$recorder" 2>/dev/null || true
}

# stat_of FILE WHAT: sox's figure for a recording ("RMS +amplitude", "Rough +frequency").
stat_of() {
    sox -t raw -r "$TOLVA_NULL_SINK_RATE" -e floating-point -b 32 -c 2 "$1" -n stat 2>&1 | awk -v what="^$2:" '$0 ~ what { print $NF }'
}

# pitch_of FILE: the recording's frequency, where it holds one sine: sox's
# rough frequency of a sine is its frequency divided by the square root of 2.
pitch_of() {
    awk -v r="$(stat_of "$1" "Rough +frequency")" 'BEGIN { printf "%d\n", r * sqrt(2) + 0.5 }'
}

# is_near VALUE TARGET: within 5 % of the target.
is_near() { awk -v v="$1" -v t="$2" 'BEGIN { exit !(v > 0.95 * t && v < 1.05 * t) }'; }

# No click: the window manager gives the new window the keyboard, and the
# list that --browse opened takes it.
wait_for_input_focus "$WINDOW_ID" || fail "the window manager never gave the window the keyboard"
xdotool key Down Down Down
sleep 0.4
record "$work/third.raw" 0.8
third=$(pitch_of "$work/third.raw")
is_near "$third" 500 || fail "Down three times did not play the third file (500 Hz): heard $third Hz"

# Held: the first press moves to the fourth file and plays it; X starts
# repeating after 660 ms, and the first repeat stops it. The recording starts
# well after that, for a busy machine may take long to deliver the repeat,
# and ends while the fourth file, 4 s long, would still sound had it not.
xdotool keydown Down
sleep 2
record "$work/held.raw" 0.6
xdotool keyup Down
held=$(stat_of "$work/held.raw" "RMS +amplitude")
awk -v r="$held" 'BEGIN { exit !(r < 0.001) }' || fail "a repeating Down was heard: RMS $held"
sleep 0.4
record "$work/released.raw" 0.8
released=$(pitch_of "$work/released.raw")
awk -v f="$released" 'BEGIN { exit !(f > 650 && f < 2250) }' \
    || fail "the file where the repeat stopped (beyond the fourth) did not play: heard $released Hz"

# Back to the third file, into slot 1; the fourth into slot 4.
xdotool key Home Down Down Return
sleep 0.5
xdotool key Down shift+4
sleep 1
xdotool key ctrl+b
wait_for_client_size "$WINDOW_SIZE" 10 || fail "Ctrl+B did not hide the browser: the window is $(client_size "$WINDOW_ID")"
export_through_dialog "$work/card" "Bank 1"

written=$(cd "$work/card/Bank 1" && find . -name "*.wav" | sort | tr '\n' ' ')
[[ "$written" == "./1/03 tone .wav ./4/04 tone .wav " ]] || fail "the export holds $written"

close_window "$WINDOW_ID"
wait_for_exit 10 || fail "the application did not quit"
echo "browser keys passed: third file $third Hz, held $held RMS, released $released Hz; export $written"
