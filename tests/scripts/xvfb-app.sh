# Shell functions for tests that drive the built application in a real window.
# Source this file from a script that runs on a virtual screen, and set X11_WM to
# the built x11_wm tool first. The dialog and field functions call the
# script's own fail MESSAGE when something does not happen.

APP_TITLE="Vesk Tolva Bank Maker"

# The menu bar above the editor; the editor below it is 532 x 719.
MENU_BAR_HEIGHT=24
EDITOR_SIZE="532x719"
WINDOW_SIZE="532x$((719 + MENU_BAR_HEIGHT))"

# Places in the bank editor that the tests click (the editor's coordinates,
# see its layout; click_at moves them below the menu bar).
slot1_open=(237 137)
slot3_open=(237 299)
bank_number=(88 693)
bank_name=(253 693)
export_button=(444 693)

# start_app APP LOG [ARGUMENT...]: starts the application in the background
# with the arguments; sets APP_PID, and APP_STATE_DIR to its state folder. Its settings file lives in "settings"
# beside the log, and its autosaved work in "state-<log name>", so that a test
# neither reads nor changes the user's own, and a run killed by one test is
# restored only by a run that logs to the same file.
start_app() {
    "$X11_WM" intern-atoms
    local beside
    beside="$(cd "$(dirname "$2")" && pwd)"
    APP_STATE_DIR="$beside/state-$(basename "$2" .log)"
    XDG_CONFIG_HOME="$beside/settings" XDG_STATE_HOME="$APP_STATE_DIR" "$1" "${@:3}" >"$2" 2>&1 &
    APP_PID=$!
}

# wait_for_window [SECONDS]: waits for the visible main window; sets WINDOW_ID.
wait_for_window() {
    local deadline=$((SECONDS + ${1:-30}))
    WINDOW_ID=""
    while ((SECONDS < deadline)); do
        WINDOW_ID=$(xdotool search --onlyvisible --name "^${APP_TITLE}\$" 2>/dev/null | head -n 1 || true)
        [[ -n "$WINDOW_ID" ]] && return 0
        kill -0 "$APP_PID" 2>/dev/null || { echo "the application exited before its window appeared" >&2; return 1; }
        sleep 0.2
    done
    echo "no window titled '${APP_TITLE}' appeared" >&2
    return 1
}

# client_size WINDOW: prints the window's client area as WIDTHxHEIGHT.
client_size() {
    xwininfo -id "$1" | awk '/^  Width:/ { w = $2 } /^  Height:/ { h = $2 } END { print w "x" h }'
}

# wait_for_client_size WIDTHxHEIGHT SECONDS: the window is mapped before JUCE
# has given it its final size, so its size settles a moment later.
wait_for_client_size() {
    local deadline=$((SECONDS + $2)) size=""
    while ((SECONDS < deadline)); do
        size=$(client_size "$WINDOW_ID")
        [[ "$size" == "$1" ]] && return 0
        sleep 0.2
    done
    echo "client area is $size, expected $1" >&2
    return 1
}

# wait_for_input_focus WINDOW [SECONDS]: until the window manager has given
# the window the keyboard, as a user waits to see a window come to the front
# before typing into it (10 s at most by default).
wait_for_input_focus() {
    local deadline=$((SECONDS + ${2:-10}))
    until [[ "$(xdotool getwindowfocus 2>/dev/null)" == "$1" ]]; do
        ((SECONDS < deadline)) || { echo "the window $1 never got the keyboard" >&2; return 1; }
        sleep 0.1
    done
}

# frame_extents WINDOW: the frame that the window manager draws around the
# window, as "LEFT RIGHT TOP BOTTOM" pixels, once it has made it known.
frame_extents() {
    local deadline=$((SECONDS + 10)) extents=""
    while ((SECONDS < deadline)); do
        extents=$(xprop -id "$1" _NET_FRAME_EXTENTS 2>/dev/null | sed -n 's/.* = //p' | tr -d ',')
        [[ -n "$extents" ]] && { echo "$extents"; return 0; }
        sleep 0.2
    done
    echo "the window manager made no frame known for $1" >&2
    return 1
}

# window_origin WINDOW: prints the absolute position of the client area as "X Y".
window_origin() {
    xwininfo -id "$1" | awk '/Absolute upper-left X:/ { x = $4 } /Absolute upper-left Y:/ { y = $4 } END { print x, y }'
}

# move_pointer X Y: moves the pointer to a point of the screen and waits until
# it is there. xdotool's --sync waits for a motion, which never comes when the
# pointer is already on the spot: it would wait out its 15 s instead.
move_pointer() {
    [[ "$(xdotool getmouselocation --shell | head -n 2 | tr '\n' ' ')" == "X=$1 Y=$2 " ]] && return 0
    xdotool mousemove --sync "$1" "$2"
}

# click_in_client WINDOW X Y [BUTTON]: clicks at a point given in the window's
# client coordinates, as a hand does: the pointer rests on the spot first, since
# a press that arrives with the pointer's first motion over a window can be
# taken for a mere entry and lost. BUTTON 3 is the right one; 1 by default.
click_in_client() {
    local origin
    read -r -a origin <<<"$(window_origin "$1")"
    move_pointer $((origin[0] + $2)) $((origin[1] + $3))
    sleep 0.3
    xdotool click "${4:-1}"
    sleep 0.2
}

# click_at WINDOW X Y [BUTTON]: as click_in_client, but in the main window the
# point is given in the editor's coordinates, below the menu bar.
click_at() {
    if [[ "$1" == "${WINDOW_ID:-}" ]]; then
        click_in_client "$1" "$2" $(($3 + MENU_BAR_HEIGHT)) "${4:-1}"
    else
        click_in_client "$@"
    fi
}

# editor_screenshot FILE: a screenshot of the editor alone, without the menu bar.
editor_screenshot() {
    import -window "$WINDOW_ID" "$1.whole.png"
    convert "$1.whole.png" -crop "${EDITOR_SIZE}+0+${MENU_BAR_HEIGHT}" +repage "$1"
    rm -f "$1.whole.png"
}

# pixel IMAGE X Y: the colour at a point of a screenshot, as RRGGBB.
pixel() {
    convert "$1" -alpha off -format "%[hex:p{$2,$3}]" info: | cut -c1-6
}

# screenshot_when_steady WINDOW FILE [SECONDS]: takes a screenshot once two
# taken half a second apart are the same: the window has finished repainting
# what a closed dialog covered, and the work that its result started.
screenshot_when_steady() {
    local deadline=$((SECONDS + ${3:-15})) previous="$2.previous.png"
    import -window "$1" "$previous"
    while ((SECONDS < deadline)); do
        sleep 0.5
        import -window "$1" "$2"
        if [[ "$(compare -metric AE "$previous" "$2" null: 2>&1)" == 0 ]]; then
            rm -f "$previous"
            return 0
        fi
        mv "$2" "$previous"
    done
    mv "$previous" "$2"
    echo "the window did not settle within ${3:-15} s" >&2
    return 1
}

# wait_until_steady WINDOW_ID [SECONDS]: until two screenshots of the window a
# moment apart are the same: it has drawn what it had to, and its files have
# loaded. Returns 1 if it does not settle in time (15 s by default).
wait_until_steady() {
    local shot
    shot=$(mktemp --suffix=.png)
    screenshot_when_steady "$1" "$shot" "${2:-15}"
    local settled=$?
    rm -f "$shot" "$shot.previous.png"
    return $settled
}

# wait_for_autosave TEXT [SECONDS]: until the program's autosave (start_app
# puts it beside the log) holds the text: what was typed is safe from a kill.
wait_for_autosave() {
    local deadline=$((SECONDS + ${2:-15}))
    until grep -qsF -- "$1" "$APP_STATE_DIR"/vesk-tolva-bank-maker/*.tolva; do
        ((SECONDS < deadline)) || fail "no autosave holds '$1' after ${2:-15} s"
        sleep 0.1
    done
}

# run_at_scale LOG EXPECTED_SIZE SCREENSHOT: starts the program, checks the
# window's size, takes a screenshot of the whole window and quits. The program
# is the script's $app.
run_at_scale() {
    start_app "$app" "$1"
    trap 'kill -9 "$APP_PID" 2>/dev/null || true' EXIT
    wait_for_window 60
    wait_for_client_size "$2" 10 || fail "the window is not $2"
    screenshot_when_steady "$WINDOW_ID" "$3" || fail "the window did not settle at $2"
    close_window "$WINDOW_ID"
    wait_for_exit 10 || fail "the application did not quit"
}

# normalised_rmse A B: the root mean square difference of two images, 0 to 1.
# (compare's status tells that they differ at all, which they do.)
normalised_rmse() {
    { compare -metric RMSE "$1" "$2" null: 2>&1 || true; } | sed -n 's/.*(\(.*\)).*/\1/p'
}

# close_window WINDOW: closes the window as a window manager's close button does.
close_window() {
    "$X11_WM" close "$1"
}

# wait_for_exit SECONDS: waits for the application to end by itself; sets APP_STATUS.
wait_for_exit() {
    local deadline=$((SECONDS + $1))
    while ((SECONDS < deadline)); do
        if ! kill -0 "$APP_PID" 2>/dev/null; then
            wait "$APP_PID" && APP_STATUS=0 || APP_STATUS=$?
            return 0
        fi
        sleep 0.1
    done
    echo "the application did not exit within $1 s; where its threads stand:" >&2
    gdb -batch -p "$APP_PID" -ex "thread apply all bt" >&2 2>&1 || true
    kill -9 "$APP_PID" 2>/dev/null || true
    return 1
}

# --- JUCE's own file dialog (no desktop dialog tool is installed) ---

# fail MESSAGE: reports a failure with a screenshot into $work and ends the test.
fail() {
    echo "FAILED: $*" >&2
    import -window root "$work/failure.png" || true
    exit 1
}

# dialog_is_open TITLE: whether a window of that title is showing.
dialog_is_open() {
    xdotool search --onlyvisible --name "^$1\$" >/dev/null 2>&1
}

# wait_for_dialog TITLE SECONDS: sets DIALOG_ID once a window of that title shows.
wait_for_dialog() {
    local deadline=$((SECONDS + $2))
    while ((SECONDS < deadline)); do
        DIALOG_ID=$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -n 1 || true)
        [[ -n "$DIALOG_ID" ]] && return 0
        sleep 0.2
    done
    return 1
}

# open_dialog X Y TITLE: presses the button until its dialog shows; sets DIALOG_ID.
open_dialog() {
    local attempt
    for attempt in 1 2 3; do
        click_at "$WINDOW_ID" "$1" "$2"
        wait_for_dialog "$3" 5 && return 0
    done
    fail "no dialog '$3' after pressing at $1,$2"
}

# press_open_and_wait TITLE: presses the dialog's Open button; fails unless the
# dialog closes. Then has the main window redrawn where the dialog was, as a
# compositor would (see x11_wm expose).
press_open_and_wait() {
    local size width height deadline
    size=$(client_size "$DIALOG_ID")
    width=${size%x*} height=${size#*x}
    click_at "$DIALOG_ID" $((width - 57)) $((height - 25))

    deadline=$((SECONDS + 5))
    while dialog_is_open "$1"; do
        ((SECONDS < deadline)) || return 1
        sleep 0.2
    done
    "$X11_WM" expose "$WINDOW_ID"
}

# choose_in_dialog TITLE PATH: types the path into the dialog's file field and
# presses Enter (a folder is entered, a file is picked), then presses Open.
choose_in_dialog() {
    local size width height attempt
    size=$(client_size "$DIALOG_ID")
    width=${size%x*} height=${size#*x}

    for attempt in 1 2 3; do
        click_at "$DIALOG_ID" $((width / 2)) $((height - 64))
        xdotool key ctrl+a
        xdotool type --delay 15 "$2"
        xdotool key Return
        sleep 0.5
        press_open_and_wait "$1" && return 0
    done
    fail "the dialog '$1' did not close after choosing $2"
}

# choose_files_in_dialog TITLE FOLDER FIRST_ROW LAST_ROW: in a dialog that
# accepts several files its file field is read-only: types the folder into the
# path box at the top, selects the rows FIRST_ROW to LAST_ROW (1 is the top
# one) of its list with a click and a shift-click, then presses Open.
choose_files_in_dialog() {
    local size width attempt
    size=$(client_size "$DIALOG_ID")
    width=${size%x*}

    for attempt in 1 2 3; do
        click_at "$DIALOG_ID" $((width / 2)) 60
        xdotool key ctrl+a
        xdotool type --delay 15 "$2"
        xdotool key Return
        sleep 0.5
        click_at "$DIALOG_ID" $((width / 2)) $((93 + ($3 - 1) * 22))
        if (($4 > $3)); then
            xdotool keydown shift
            click_at "$DIALOG_ID" $((width / 2)) $((93 + ($4 - 1) * 22))
            xdotool keyup shift
        fi
        press_open_and_wait "$1" && return 0
    done
    fail "the dialog '$1' did not close after choosing rows $3 to $4 of $2"
}

# export_through_dialog CARD BANK [SECONDS]: presses Export, chooses the
# folder CARD in its dialog and waits (30 s by default) until the folder BANK
# in it holds its info.txt, which the export writes last.
export_through_dialog() {
    open_dialog "${export_button[@]}" "Select export location..."
    choose_in_dialog "Select export location..." "$1/"

    local deadline=$((SECONDS + ${3:-30}))
    until [[ -f "$1/$2/info.txt" ]]; do
        ((SECONDS < deadline)) || fail "no $2/info.txt was written into $1"
        sleep 0.2
    done
    wait_until_steady "$WINDOW_ID" || fail "the window did not settle after the export"
}

# open_edit_view [SLOT]: double-clicks the slot's waveform (slot 1's is x 15
# to 257, y 35 to 95 of the editor; the slots lie in two columns 262 apart
# and four rows 162 apart) until the window "Edit sample SLOT" shows; sets
# EDIT_ID.
open_edit_view() {
    local slot=${1:-1} attempt origin
    local x=$((130 + (slot - 1) % 2 * 262)) y=$((56 + (slot - 1) / 2 * 162))
    for attempt in 1 2 3; do
        read -r -a origin <<<"$(window_origin "$WINDOW_ID")"
        move_pointer $((origin[0] + x)) $((origin[1] + MENU_BAR_HEIGHT + y))
        sleep 0.3
        xdotool click --repeat 2 --delay 80 1
        wait_for_dialog "Edit sample $slot" 5 && break
    done
    dialog_is_open "Edit sample $slot" || fail "no window 'Edit sample $slot' after a double-click on slot $slot's waveform"
    EDIT_ID=$DIALOG_ID
    sleep 1
}

# close_edit_view: closes the window EDIT_ID, "Edit sample SLOT", waits until
# it has gone and has the main window drawn again where it was.
close_edit_view() {
    local title
    title=$(xdotool getwindowname "$EDIT_ID")
    close_window "$EDIT_ID"
    local deadline=$((SECONDS + 10))
    while dialog_is_open "$title"; do
        ((SECONDS < deadline)) || fail "the window '$title' did not close"
        sleep 0.2
    done
    "$X11_WM" expose "$WINDOW_ID"
}

# type_into_field X Y TEXT: opens a field's editor in the main window, replaces its text, commits.
type_into_field() {
    click_at "$WINDOW_ID" "$1" "$2"
    xdotool key ctrl+a
    xdotool type --delay 15 "$3"
    xdotool key Return
}
