#!/usr/bin/env bash
# Every window lies whole on the screen, the window manager's frame (its
# title bar) counted, at a scale of 1 and at TOLVA_SCALE=1.5: the editor with
# the sample browser (--browse) and the card view (--card) opened together,
# then a second run of the program beside the first, which opens whole and
# not on top of it. Prints each window's size.
# Usage (on a virtual screen of any size, see virtual-screen.sh): fits-every-screen.sh APP X11_WM OUTPUT_DIR
set -euo pipefail

app=$1 X11_WM=$2 out=$3
source "$(dirname "$0")/xvfb-app.sh"

read -r screen_width screen_height <<<"$(xwininfo -root | awk '/^  Width:/ { w = $2 } /^  Height:/ { h = $2 } END { print w, h }')"
work="$out/fits-every-screen-${screen_width}x${screen_height}"
rm -rf "$work"
mkdir -p "$work/sources" "$work/card/Bank 1/1"
sox -n -r 44100 -b 16 -c 1 "$work/sources/tone.wav" synth 0.5 sine 440
sox -n -r 44100 -b 16 -c 1 "$work/card/Bank 1/1/Kick.wav" synth 0.5 sine 60
printf "Drums" >"$work/card/Bank 1/info.txt"

# lies_whole WINDOW WHAT: fails unless the window and its frame lie on the
# screen; prints the window's size.
lies_whole() {
    local left right top bottom x y width height
    read -r left right top bottom <<<"$(frame_extents "$1")" || fail "$2 has no frame"
    read -r x y <<<"$(window_origin "$1")"
    read -r width height <<<"$(client_size "$1" | tr x ' ')"
    ((x - left >= 0 && y - top >= 0 && x + width + right <= screen_width && y + height + bottom <= screen_height)) \
        || fail "$2 ($width x $height at $x,$y, frame $left $right $top $bottom) does not lie on the ${screen_width}x${screen_height} screen"
    echo "$2 ${width}x${height}"
}

sizes=()
for scale in 1 1.5; do
    export TOLVA_SCALE=$scale
    start_app "$app" "$work/app-$scale.log" --browse "$work/sources" --card "$work/card"
    trap 'kill -9 "$APP_PID" ${second:-} 2>/dev/null || true' EXIT
    wait_for_window 60
    first=$APP_PID
    wait_for_dialog "Card card .* ${APP_TITLE}" 20 || fail "no card view opened by --card"
    card=$DIALOG_ID
    main=$WINDOW_ID
    # Each window settles once the window manager has framed it and it has fitted itself again.
    wait_until_steady root || true
    sizes+=("at $scale: $(lies_whole "$main" "the editor with the browser"), $(lies_whole "$card" "the card view")")
    import -window root "$work/screen-$scale.png"
    close_window "$card"

    # A second run, as a user starts the program again from the menu: its
    # state folder the first one's, as for a user (so the log is the same).
    start_app "$app" "$work/app-$scale.log"
    second=$APP_PID
    deadline=$((SECONDS + 60))
    until [[ "$(xdotool search --onlyvisible --name "^${APP_TITLE}\$" 2>/dev/null | wc -l)" -ge 2 ]]; do
        ((SECONDS < deadline)) || fail "the second run showed no window"
        sleep 0.2
    done
    other=$(xdotool search --onlyvisible --name "^${APP_TITLE}\$" | grep -vx "$main" | head -n 1)
    wait_until_steady root || true
    sizes+=("$(lies_whole "$other" "a second window")")
    [[ "$(window_origin "$other")" != "$(window_origin "$main")" ]] || fail "the second window opened exactly on top of the first"
    import -window root "$work/second-$scale.png"
    close_window "$other"
    close_window "$main"
    APP_PID=$first
    wait_for_exit 10 || fail "the first window did not quit"
    APP_PID=$second
    wait_for_exit 10 || fail "the second window did not quit"
done

echo "fits every screen passed on ${screen_width}x${screen_height}: $(IFS=';'; echo "${sizes[*]}")"
