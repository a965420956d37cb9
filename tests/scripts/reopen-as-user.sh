#!/usr/bin/env bash
# Reopens an exported bank as a user would, in the real window: fills all eight
# slots from one open dialog with eight generated files, exports the bank; then,
# in a new start of the program, presses Ctrl+O, picks the bank folder in the
# dialog, checks that all eight waveforms and the names show, swaps two slots
# by dragging a waveform and clears one from its menu, undoes both with Ctrl+Z,
# exports the bank to another folder and compares the two trees byte for byte.
# Usage (on a virtual screen, see virtual-screen.sh): reopen-as-user.sh APP X11_WM OUTPUT_DIR
set -euo pipefail

app=$1 X11_WM=$2 out=$3
source "$(dirname "$0")/xvfb-app.sh"

work="$out/reopen-as-user"
rm -rf "$work"
mkdir -p "$work/sources" "$work/card1" "$work/card2"

# Eight sources, listed in the dialog in slot order: other rates, channels and
# widths, and one already in the module's format.
sox -n -r 48000 -b 24 -c 2 "$work/sources/1kick.wav"  synth 0.4 sine 60 vol 0.5
sox -n -r 22050 -b 16 -c 1 "$work/sources/2snare.wav" synth 0.3 sine 300 vol 0.4
sox -n -r 44100 -b 16 -c 1 "$work/sources/3hat.wav"   synth 0.2 whitenoise vol 0.3
sox -n -r 96000 -b 24 -c 1 "$work/sources/4tom.wav"   synth 0.3 sine 120 vol 0.8
sox -n -r 44100 -b 16 -c 2 "$work/sources/5clap.wav"  synth 0.2 pinknoise vol 0.5
sox -n -r 32000 -b 16 -c 1 "$work/sources/6rim.aif"   synth 0.1 square 800 vol 0.3
sox -n -r 44100 -b 32 -c 1 -e floating-point "$work/sources/7ride.wav" synth 0.5 sine 900 vol 0.6
sox -n -r 16000 -b 8 -c 1 "$work/sources/8bass.wav"   synth 0.5 sine 40 vol 0.9

# Each slot's waveform area and name field, as "WIDTHxHEIGHT+X+Y" in the window.
slot_area() {
    local i=$(($1 - 1))
    echo "$2+$((i % 2 == 0 ? 8 : 270))+$((8 + (i / 2) * 162))"
}

# waveform_pixels SCREENSHOT SLOT: counts the waveform's blue pixels in the
# left fifth of the slot's waveform area, where an empty slot's "Empty" is not.
waveform_pixels() {
    local area
    area=$(slot_area "$2" 48x60)
    area="48x60+$(( $(cut -d+ -f2 <<<"$area") + 7 ))+$(( $(cut -d+ -f3 <<<"$area") + 27 ))"
    convert "$1" -crop "$area" +repage -fill black +opaque "rgb(0,173,239)" -fill white -opaque "rgb(0,173,239)" \
            -format "%[fx:round(mean*w*h)]" info:
}

# name_field SCREENSHOT SLOT OUT: crops the slot's name field.
name_field() {
    local area
    area=$(slot_area "$2" 160x35)
    convert "$1" -crop "160x35+$(( $(cut -d+ -f2 <<<"$area") + 7 ))+$(( $(cut -d+ -f3 <<<"$area") + 112 ))" +repage "$3"
}

# Comparisons allow 2% per pixel: text drawn again may round its edges' grey
# a step differently, which no eye sees.

# same_name_field SCREENSHOT_A SLOT_A SCREENSHOT_B SLOT_B: whether the two name fields look the same.
same_name_field() {
    name_field "$1" "$2" "$work/name-a.png"
    name_field "$3" "$4" "$work/name-b.png"
    [[ "$(compare -metric AE -fuzz 2% "$work/name-a.png" "$work/name-b.png" null: 2>&1)" == 0 ]]
}

# drag_in_window X1 Y1 X2 Y2: drags with the left button, in steps as a hand does.
drag_in_window() {
    local origin step
    read -r -a origin <<<"$(window_origin "$WINDOW_ID")"
    move_pointer $((origin[0] + $1)) $((origin[1] + $2))
    sleep 0.3
    xdotool mousedown 1
    for step in 1 2 3 4 5 6 7 8; do
        move_pointer $((origin[0] + $1 + ($3 - $1) * step / 8)) $((origin[1] + $2 + ($4 - $2) * step / 8))
        sleep 0.1
    done
    sleep 0.3
    xdotool mouseup 1
}


# choose_menu_item N: clicks the Nth item of the popup menu that is showing
# (a window of its own that the window manager leaves unframed).
choose_menu_item() {
    local deadline=$((SECONDS + 5)) menu=""
    while ((SECONDS < deadline)) && [[ -z "$menu" ]]; do
        menu=$(xdotool search --onlyvisible --name "" 2>/dev/null | grep -vx "$WINDOW_ID" \
               | while read -r id; do xwininfo -id "$id" | grep -q "Override Redirect State: yes" && [[ "$(client_size "$id")" =~ ^[0-9]{3}x ]] && echo "$id"; done | head -n 1 || true)
        sleep 0.2
    done
    [[ -n "$menu" ]] || fail "no popup menu showed"
    click_at "$menu" 30 $((13 + ($1 - 1) * 22))
}

quit_app() {
    close_window "$WINDOW_ID"
    wait_for_exit 10 || fail "the application did not quit"
    [[ "$APP_STATUS" -eq 0 ]] || fail "the application exited with status $APP_STATUS"
}

trap 'kill -9 "$APP_PID" 2>/dev/null || true' EXIT

# First start: all eight files from one dialog, the bank numbered 7 and named Drums.
start_app "$app" "$work/app-1.log"
wait_for_window 60
wait_until_steady "$WINDOW_ID" || fail "the window did not settle after starting"
open_dialog "${slot1_open[@]}" "Select a Wave/AIF/MP3 file to play..."
choose_files_in_dialog "Select a Wave/AIF/MP3 file to play..." "$work/sources/" 1 8
type_into_field "${bank_number[@]}" 7
type_into_field "${bank_name[@]}" Drums
screenshot_when_steady "$WINDOW_ID" "$work/filled.png" || fail "the window did not settle after loading"
export_through_dialog "$work/card1" "Bank 7"
quit_app

expected="1/1kick.wav 2/2snare.wav 3/3hat.wav 4/4tom.wav 5/5clap.wav 6/6rim.wav 7/7ride.wav 8/8bass.wav"
for path in $expected; do
    [[ -f "$work/card1/Bank 7/$path" ]] || fail "the dialog's eight files did not fill the slots in order: no $path"
done

# Second start: Ctrl+O and the bank folder.
start_app "$app" "$work/app-2.log"
wait_for_window 60
screenshot_when_steady "$WINDOW_ID" "$work/empty.png" || fail "the window did not settle after starting"
# Nothing clicked: the window manager has given the new window the keyboard.
wait_for_input_focus "$WINDOW_ID" || fail "the window manager never gave the window the keyboard"
for attempt in 1 2 3; do
    xdotool key ctrl+o
    wait_for_dialog "Open a bank folder..." 5 && break
    ((attempt < 3)) || fail "Ctrl+O opened no dialog"
done
choose_in_dialog "Open a bank folder..." "$work/card1/Bank 7/"

# The window draws again what the dialog covered only once the opening lets
# its message thread go, which on a busy machine can outlast a steady
# screenshot: the gaps between the slots show the background again first.
gaps=("263 300" "263 450" "130 164" "130 323" "400 482")
dialog_gone_from() {
    local gap x y
    for gap in "${gaps[@]}"; do
        read -r x y <<<"$gap"
        [[ "$(pixel "$1" "$x" $((y + MENU_BAR_HEIGHT)))" == "$(pixel "$work/empty.png" "$x" $((y + MENU_BAR_HEIGHT)))" ]] || return 1
    done
}
deadline=$((SECONDS + 30))
until screenshot_when_steady "$WINDOW_ID" "$work/reopened.png" && dialog_gone_from "$work/reopened.png"; do
    ((SECONDS < deadline)) || fail "the window did not draw again what the open dialog covered"
done

for slot in 1 2 3 4 5 6 7 8; do
    (( $(waveform_pixels "$work/empty.png" "$slot") == 0 )) || fail "slot $slot shows a waveform before the bank is opened"
    (( $(waveform_pixels "$work/reopened.png" "$slot") > 20 )) || fail "slot $slot shows no waveform after opening the bank"

    # The names are the files' names: drawn as they were when the files were loaded.
    name_field "$work/filled.png" "$slot" "$work/name-filled-$slot.png"
    name_field "$work/reopened.png" "$slot" "$work/name-reopened-$slot.png"
    [[ "$(compare -metric AE -fuzz 2% "$work/name-filled-$slot.png" "$work/name-reopened-$slot.png" null: 2>&1)" == 0 ]] \
        || fail "slot $slot's name differs from the one the loaded file gave"
done

# Inside the fields' outlines: the field last typed into keeps the keyboard,
# and its outline the focus's colour.
for field in "150x20+13+680" "150x20+178+680"; do
    convert "$work/filled.png" -crop "$field" +repage "$work/field-filled.png"
    convert "$work/reopened.png" -crop "$field" +repage "$work/field-reopened.png"
    [[ "$(compare -metric AE -fuzz 2% "$work/field-filled.png" "$work/field-reopened.png" null: 2>&1)" == 0 ]] \
        || fail "the bank number or name did not come back ($field)"
done

# Arrange as a user, then undo: drag slot 1's waveform onto slot 2, and clear
# slot 8 from its right-click menu.
drag_in_window 60 60 360 60
screenshot_when_steady "$WINDOW_ID" "$work/swapped.png" || fail "the window did not settle after the swap"
same_name_field "$work/filled.png" 1 "$work/swapped.png" 2 || fail "slot 1's sample did not move to slot 2"
same_name_field "$work/filled.png" 2 "$work/swapped.png" 1 || fail "slot 2's sample did not move to slot 1"
xdotool key ctrl+z

click_at "$WINDOW_ID" 400 540 3
choose_menu_item 2
screenshot_when_steady "$WINDOW_ID" "$work/cleared.png" || fail "the window did not settle after clearing"
(( $(waveform_pixels "$work/cleared.png" 8) == 0 )) || fail "slot 8 still shows a waveform after Clear"
same_name_field "$work/empty.png" 8 "$work/cleared.png" 8 || fail "slot 8 does not show its start-up name after Clear"
xdotool key ctrl+z

# The right-click left slot 8 focused, outlined in blue, and the menu bar
# drawn as used: a click on the editor's background takes the focus back, and
# only the editor is compared.
click_at "$WINDOW_ID" 529 400
screenshot_when_steady "$WINDOW_ID" "$work/undone.png" || fail "the window did not settle after undoing"
for shot in reopened undone; do
    convert "$work/$shot.png" -crop "${EDITOR_SIZE}+0+${MENU_BAR_HEIGHT}" +repage "$work/$shot-editor.png"
done
[[ "$(compare -metric AE -fuzz 2% "$work/reopened-editor.png" "$work/undone-editor.png" null: 2>&1)" == 0 ]] \
    || fail "undoing the clear and the swap did not bring back the bank as opened"

export_through_dialog "$work/card2" "Bank 7"
quit_app

# The same tree, every file the same bytes.
diff -r "$work/card1" "$work/card2" || fail "the bank exported again differs from the one it was opened from"
tree=$(cd "$work/card2" && find . -mindepth 1 | sort | tr '\n' '|')
echo "reopen as a user passed: $tree"
