#!/usr/bin/env bash
# A whole bank made with the keyboard alone, as a user without a mouse makes
# it: once the window shows, only keys are sent (xdotool key and type), never
# a click. Enter on slot 1 opens its dialog, where the path box takes the
# sources' folder and the list all eight files; slot 1 is renamed, the bank
# numbered and named, and Ctrl+E exports through its dialog. The written bank
# tells whether every step arrived.
# Usage (on a virtual screen): keyboard-only.sh APP X11_WM OUTPUT_DIR
set -euo pipefail

app=$1 X11_WM=$2 out=$3
source "$(dirname "$0")/xvfb-app.sh"

work="$out/keyboard-only"
rm -rf "$work"
mkdir -p "$work/sources" "$work/card"

for i in 1 2 3 4 5 6 7 8; do
    sox -D -n -r 44100 -b 16 -c 1 "$work/sources/tone$i.wav" synth 0.1 sine $((110 * i)) vol 0.5
done

# keys KEY...: presses the keys one after another, as a hand does.
keys() {
    local key
    for key in "$@"; do
        xdotool key "$key"
        sleep 0.1
    done
}

# dialog_path_box_to FOLDER: a path typed as the file dialog opens goes
# into its path box, as in a desktop's dialogs; Return shows that folder in
# the list.
dialog_path_box_to() {
    xdotool type --delay 15 "$1"
    keys Return
    sleep 0.5
}

# wait_for_dialog_to_close TITLE: fails unless it closes within 5 s.
wait_for_dialog_to_close() {
    local deadline=$((SECONDS + 5))
    while dialog_is_open "$1"; do
        ((SECONDS < deadline)) || fail "the dialog '$1' did not close"
        sleep 0.2
    done
}

# edit_field TEXT: Enter opens the focused name or field for typing; the text
# replaces what it held, and Tab keeps it and moves on to the next control.
edit_field() {
    keys Return ctrl+a
    xdotool type --delay 15 "$1"
    keys Tab
}

start_app "$app" "$work/app.log"
trap 'kill -9 "$APP_PID" 2>/dev/null || true' EXIT
wait_for_window 60
screenshot_when_steady "$WINDOW_ID" "$work/started.png"
wait_for_input_focus "$WINDOW_ID" || fail "the window manager never gave the window the keyboard"

# Slot 1's load dialog: Tab focuses slot 1, Enter opens it.
keys Tab Return
wait_for_dialog "Select a Wave/AIF/MP3 file to play..." 5 || fail "Enter on slot 1 opened no dialog"
dialog_path_box_to "$work/sources/"
# The path box's Return leaves no control focused: Tab focuses the path box
# again and two more reach the list, where Down selects its first file,
# Shift+End every file to the last, and Return takes them.
keys Tab Tab Tab Down shift+End Return
wait_for_dialog_to_close "Select a Wave/AIF/MP3 file to play..."
"$X11_WM" expose "$WINDOW_ID"
screenshot_when_steady "$WINDOW_ID" "$work/loaded.png"

# The focus is back on slot 1: its name, then (from slot 2) the seven other
# slots and their names, then the bank number and the bank name.
keys Tab
edit_field "Boom"
keys Tab Tab Tab Tab Tab Tab Tab Tab Tab Tab Tab Tab Tab Tab
edit_field "7"
edit_field "Keys"

keys ctrl+e
wait_for_dialog "Select export location..." 5 || fail "Ctrl+E opened no dialog"
# Its file field, four Tabs in (path box, "up" button, list), takes the card's
# path and shows that folder; two Tabs on, past Cancel, Return presses Open.
keys Tab Tab Tab Tab
xdotool type --delay 15 "$work/card/"
keys Return Tab Tab Return
wait_for_dialog_to_close "Select export location..."

deadline=$((SECONDS + 30))
until [[ -f "$work/card/Bank 7/info.txt" ]]; do
    ((SECONDS < deadline)) || fail "no Bank 7/info.txt was written: $(cd "$work/card" && find . | sort | tr '\n' ' ')"
    sleep 0.2
done
wait_until_steady "$WINDOW_ID" || fail "the window did not settle after the export"

close_window "$WINDOW_ID"
wait_for_exit 10 || fail "the application did not quit"

expected="./Bank 7|./Bank 7/1|./Bank 7/1/Boom.wav"
for i in 2 3 4 5 6 7 8; do
    expected+="|./Bank 7/$i|./Bank 7/$i/tone$i.wav"
done
expected+="|./Bank 7/info.txt|"
written=$(cd "$work/card" && find . -mindepth 1 | sort | tr '\n' '|')
[[ "$written" == "$expected" ]] || fail "the keyboard gave '$written', expected '$expected'"
[[ "$(cat "$work/card/Bank 7/info.txt")" == "Keys" ]] || fail "info.txt holds '$(cat "$work/card/Bank 7/info.txt")', expected 'Keys'"

# Each slot holds its own tone: the files, made from eight different tones, all differ.
[[ "$(cd "$work/card/Bank 7" && md5sum ./*/*.wav | cut -d' ' -f1 | sort -u | wc -l)" == 8 ]] || fail "two slots hold the same sample"

echo "keyboard only passed: $written"
