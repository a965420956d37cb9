#!/usr/bin/env bash
# The card view of the real application, opened with --card: Ctrl+X, Right,
# Right, Ctrl+V moves Bank 1 to 3 and Ctrl+Z moves it back (the card's folders
# tell), then Enter opens Bank 1 in the editor, which an export from the editor
# shows. Leaves a screenshot of the view in card-view.png.
# Usage (on a virtual screen): card-view.sh APP X11_WM OUTPUT_DIR
set -euo pipefail

app=$1 X11_WM=$2 out=$3
source "$(dirname "$0")/xvfb-app.sh"

work="$out/card-view"
rm -rf "$work"
mkdir -p "$work/card" "$work/exported"

# bank NUMBER NAME SAMPLE SECONDS: a bank on the card with one sample in channel 1.
bank() {
    mkdir -p "$work/card/Bank $1/1"
    sox -D -n -r 44100 -b 16 -c 1 "$work/card/Bank $1/1/$3.wav" synth "$4" sine 220 vol 0.5
    printf '%s' "$2" >"$work/card/Bank $1/info.txt"
}

bank 1 Drums Kick 0.5
bank 2 Keys Hat 0.2
kick=$(md5sum <"$work/card/Bank 1/1/Kick.wav")

# banks: the card's bank folders, one line.
banks() { (cd "$work/card" && ls -d Bank* | tr '\n' '|'); }

# wait_for_banks EXPECTED WHAT: waits until the card holds those bank folders.
wait_for_banks() {
    local deadline=$((SECONDS + 15))
    until [[ "$(banks)" == "$1" ]]; do
        ((SECONDS < deadline)) || fail "$2 left '$(banks)', expected '$1'"
        sleep 0.2
    done
    # The view lists the card again once the change is whole: until then it takes no other.
    wait_until_steady "$CARD_ID" || fail "the card view did not settle after $2"
}

keys() {
    local key
    for key in "$@"; do
        xdotool key "$key"
        sleep 0.2
    done
}

# Backups go beside the test, not into the user's own data folder.
export XDG_DATA_HOME="$work/data"
start_app "$app" "$work/app.log" --card "$work/card"
trap 'kill -9 "$APP_PID" 2>/dev/null || true' EXIT
wait_for_window 60
wait_for_dialog "Card card .* ${APP_TITLE}" 20 || fail "no card view opened by --card"
CARD_ID=$DIALOG_ID
screenshot_when_steady "$CARD_ID" "$work/card-view.png" || fail "the card view did not settle"

# No click: the card view holds the keyboard as it opens, Bank 1 selected.
wait_for_input_focus "$CARD_ID" || fail "the window manager never gave the card view the keyboard"
keys ctrl+x Right Right ctrl+v
wait_for_banks "Bank 2|Bank 3|" "Ctrl+X, Right, Right, Ctrl+V"
[[ "$(md5sum <"$work/card/Bank 3/1/Kick.wav")" == "$kick" ]] || fail "the moved bank's sample changed"

keys ctrl+z
wait_for_banks "Bank 1|Bank 2|" "Ctrl+Z"

# F2 asks for the name with the keyboard in its field, which takes the 8
# characters a bank name holds; Enter renames.
keys F2
wait_for_dialog "Rename Bank 1" 10 || fail "F2 asked for no name"
wait_for_input_focus "$DIALOG_ID" || fail "the window asking for the name never came to the front"
keys ctrl+a
xdotool type --delay 30 "Acoustic kit"
keys Return
deadline=$((SECONDS + 15))
until [[ "$(cat "$work/card/Bank 1/info.txt")" == "Acoustic" ]]; do
    ((SECONDS < deadline)) || fail "F2, a name typed and Enter left Bank 1 named '$(cat "$work/card/Bank 1/info.txt")', not 'Acoustic'"
    sleep 0.2
done
wait_until_steady "$CARD_ID" || fail "the card view did not settle after the rename"

# Undo selected Bank 1 where it came back: Enter opens it in the editor.
keys Return
wait_until_steady "$WINDOW_ID" || fail "the editor did not settle after Enter"
close_window "$CARD_ID"
"$X11_WM" expose "$WINDOW_ID"
screenshot_when_steady "$WINDOW_ID" "$work/editor.png" || fail "the editor did not settle"
export_through_dialog "$work/exported" "Bank 1"
# samples FILE: a sample's frames, without the header that the export writes its own way.
samples() { sox "$1" -t s16 - | md5sum; }
[[ -f "$work/exported/Bank 1/1/Kick.wav" && "$(samples "$work/exported/Bank 1/1/Kick.wav")" == "$(samples "$work/card/Bank 1/1/Kick.wav")" ]] \
    || fail "Enter did not open Bank 1 in the editor"
[[ "$(cat "$work/exported/Bank 1/info.txt")" == "Acoustic" ]] || fail "the bank opened is not the one renamed Acoustic"

close_window "$WINDOW_ID"
wait_for_exit 10 || fail "the application did not quit"
echo "card view passed: move, undo and Enter into the editor"
