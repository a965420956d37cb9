#!/usr/bin/env bash
# The menu bar, driven by the keyboard as a user without a mouse would: F10
# opens the File menu and the arrow keys move through the bar. Each item that
# asks for something opens its dialog (File: open a bank folder, open a
# session, open a card, save the session, save it as, export; Help: keyboard shortcuts,
# about); Options chooses a conversion, kept in the settings file; Ctrl+Q
# quits. Also checks that the window grew by the bar and the editor did not.
# Usage (on a virtual screen, see virtual-screen.sh): menu-bar.sh APP X11_WM OUTPUT_DIR
set -euo pipefail

app=$1 X11_WM=$2 out=$3
source "$(dirname "$0")/xvfb-app.sh"

work="$out/menu-bar"
rm -rf "$work"
mkdir -p "$work"

start_app "$app" "$work/app.log"
trap 'kill -9 "$APP_PID" 2>/dev/null || true' EXIT
wait_for_window 60
wait_for_client_size "$WINDOW_SIZE" 10 || fail "the window is not the editor and the menu bar"
wait_until_steady "$WINDOW_ID" || fail "the window did not settle after starting"


# menu_keys KEY...: once the window has the keyboard back (the window
# manager gives it back as a dialog closes), opens the File menu with F10
# and presses the keys.
menu_keys() {
    wait_for_input_focus "$WINDOW_ID" || fail "the window manager never gave the window the keyboard"
    xdotool key F10
    sleep 0.5
    xdotool key --delay 150 "$@"
}

# close_with_escape TITLE: Escape closes the dialog or message box, once the
# window manager has given it the keyboard.
close_with_escape() {
    wait_for_input_focus "$DIALOG_ID" || fail "the window '$1' never got the keyboard"
    xdotool key Escape
    local deadline=$((SECONDS + 5))
    while dialog_is_open "$1"; do
        ((SECONDS < deadline)) || fail "Escape did not close the window '$1'"
        sleep 0.2
    done
}

# expect_window KEYS TITLE: the keys open a window of that title, which is then closed.
expect_window() {
    local attempt
    for attempt in 1 2 3; do
        # shellcheck disable=SC2086
        menu_keys $1
        if wait_for_dialog "$2" 5; then
            [[ $attempt == 1 ]] && import -window root "$work/$(echo "$2" | tr -c 'A-Za-z0-9\n' '_').png"
            close_with_escape "$2"
            return 0
        fi
        xdotool key Escape Escape
    done
    fail "the menu keys '$1' opened no window '$2'"
}

# The File menu: its first screenshot shows the menu open.
menu_keys Down
wait_until_steady root || fail "the screen did not settle with the File menu open"
import -window root "$work/file-menu.png"
xdotool key Escape Escape

expect_window "Down Return" "Open a bank folder..."
expect_window "Down Down Return" "Open a session..."
expect_window "Down Down Down Return" "Open a card..."
# "Recent sessions" is greyed on a first start, so the keys pass over it.
expect_window "Down Down Down Down Return" "Save the session as..."
expect_window "Down Down Down Down Down Return" "Save the session as..."
expect_window "Down Down Down Down Down Down Return" "Select export location..."
expect_window "Left Down Return" "Keyboard shortcuts"
expect_window "Left Down Down Return" "About Vesk Tolva Bank Maker"

# Options, opened with a click on its name in the bar: the second item is
# the band-limited resampler.
click_in_client "$WINDOW_ID" 137 11
wait_until_steady root || fail "the screen did not settle with the Options menu open"
import -window root "$work/options-menu.png"
xdotool key --delay 150 Down Down Return
settings="$work/settings/Vesk Tolva Bank Maker.settings"
deadline=$((SECONDS + 10))
until grep -q 'val="high-quality"' "$settings" 2>/dev/null; do
    ((SECONDS < deadline)) || fail "Options did not choose the band-limited resampler"
    sleep 0.2
done

wait_for_input_focus "$WINDOW_ID" || fail "the window manager never gave the window the keyboard back"
xdotool key ctrl+q
wait_for_exit 10 || fail "Ctrl+Q did not quit"
[[ "$APP_STATUS" -eq 0 ]] || fail "the application exited with status $APP_STATUS"

echo "menu bar passed: every item opened its window, Options chose a conversion, Ctrl+Q quit"
