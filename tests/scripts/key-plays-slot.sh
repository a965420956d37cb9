#!/usr/bin/env bash
# Key 3 plays slot 3, heard as a listener would hear it: the program runs
# under Xvfb with a PulseAudio null sink behind ALSA (with-null-sink.sh),
# with a two-second tone in slot 3 and silence in the seven other slots, and
# the sink's monitor is recorded after each key. Key 1 gives silence, key 3
# the tone at its level; key 3 again, while it plays, stops it. Then, with
# nothing loading, rendering or being saved, the program runs at most six
# threads, the audio device's and the sound server client's included.
# Usage: with-null-sink.sh virtual-screen.sh ... key-plays-slot.sh APP X11_WM OUTPUT_DIR
set -euo pipefail

app=$1 X11_WM=$2 out=$3
source "$(dirname "$0")/xvfb-app.sh"

work="$out/key-plays-slot"
rm -rf "$work"
mkdir -p "$work/sources"

# Digital silence: sox would dither it into noise, which normalising makes loud.
sox -D -n -r 44100 -b 16 -c 1 "$work/sources/1 silence.wav" trim 0 2
sox -D -n -r 44100 -b 16 -c 1 "$work/sources/2 silence.wav" trim 0 2
sox -n -r 44100 -b 16 -c 1 "$work/sources/3 tone.wav" synth 2 sine 1000 vol 0.5
for slot in 4 5 6 7 8; do
    cp "$work/sources/1 silence.wav" "$work/sources/$slot silence.wav"
done

start_app "$app" "$work/app.log" "$work/sources/"{"1 silence","2 silence","3 tone","4 silence","5 silence","6 silence","7 silence","8 silence"}.wav
trap 'kill -9 "$APP_PID" 2>/dev/null || true; kill "${recorder:-}" 2>/dev/null || true' EXIT
wait_for_window 60
wait_until_steady "$WINDOW_ID" 30 || fail "the window did not settle with its eight files loaded"

# rms_after_pressing KEY FILE: presses the key, lets the preview start or
# stop, records the sink for a second and prints the recording's RMS amplitude.
rms_after_pressing() {
    xdotool key "$1"
    sleep 0.3
    parec -d "$TOLVA_NULL_SINK_MONITOR" --format=float32le --rate="$TOLVA_NULL_SINK_RATE" --channels=2 --raw "$2" &
    recorder=$!
    sleep 1
    kill "$recorder"
    wait "$recorder" 2>/dev/null || true
    sox -t raw -r "$TOLVA_NULL_SINK_RATE" -e floating-point -b 32 -c 2 "$2" -n stat 2>&1 | awk '/^RMS +amplitude/ { print $3 }'
}

# No click: the window manager gives the new window the keyboard.
wait_for_input_focus "$WINDOW_ID" || fail "the window manager never gave the window the keyboard"
screenshot_when_steady "$WINDOW_ID" "$work/loaded.png" || true

silent=$(rms_after_pressing 1 "$work/key1.raw")
playing=$(rms_after_pressing 3 "$work/key3.raw")
stopped=$(rms_after_pressing 3 "$work/key3-again.raw")

echo "RMS: key 1 $silent, key 3 $playing, key 3 again $stopped"
awk -v s="$silent" 'BEGIN { exit !(s < 0.001) }' || fail "key 1 (a silent slot) was heard: RMS $silent"
# A sine at 0.67 of full scale, at the preview's half level, has an RMS of 0.24.
awk -v p="$playing" 'BEGIN { exit !(p > 0.2 && p < 0.28) }' || fail "key 3 did not play slot 3's tone at its level: RMS $playing"
awk -v s="$stopped" 'BEGIN { exit !(s < 0.001) }' || fail "key 3 again did not stop the tone: RMS $stopped"

# The threads that load, render and save end a moment after their last job.
threads() { ls "/proc/$APP_PID/task" | wc -l; }
thread_names() { cat /proc/"$APP_PID"/task/*/comm | tr '\n' ',' ; }
deadline=$((SECONDS + 20))
until (( $(threads) <= 6 )); do
    ((SECONDS < deadline)) || fail "$(threads) threads with eight samples loaded and nothing to do: $(thread_names)"
    sleep 0.5
done
idle_threads="$(threads) threads ($(thread_names))"

close_window "$WINDOW_ID"
wait_for_exit 10 || fail "the application did not quit"
echo "key plays slot passed: key 1 $silent, key 3 $playing, key 3 again $stopped; idle, $idle_threads"
