#!/usr/bin/env bash
# The window on a 1920x1080 screen at TOLVA_SCALE=1.5, where it would be
# 798x1114: it scales itself down to the largest scale at which it fits (the
# screen's height over the 1x window's), lies wholly on the screen, and the
# screen shows the whole editor, as the 1x editor scaled to that size looks
# within hidpi.sh's tolerance, the window manager's frame (its title bar)
# counted: the frame lies wholly on the screen. Then a desktop's panel that
# takes 40 pixels (x11_wm panel: the window manager takes it off the work
# area) leaves it 1040 pixels. In a work area
# 1000 pixels wide, Ctrl+B's sample browser (320 pixels and the divider's 5
# at 1x) takes the window down to the scale at which it is 1000 wide, on the
# work area, its editor as the 1x one scaled, and hiding the browser gives the
# window back its size.
# Usage (on a virtual screen of 1920x1080, see virtual-screen.sh): fits-screen.sh APP X11_WM OUTPUT_DIR
set -euo pipefail

app=$1 X11_WM=$2 out=$3
source "$(dirname "$0")/xvfb-app.sh"

work="$out/fits-screen"
rm -rf "$work"
mkdir -p "$work"

screen=$(xwininfo -root | awk '/^  Width:/ { w = $2 } /^  Height:/ { h = $2 } END { print w "x" h }')
[[ "$screen" == 1920x1080 ]] || fail "the screen is $screen, not 1920x1080"

xprop -root -remove RESOURCE_MANAGER 2>/dev/null || true
unset TOLVA_SCALE
run_at_scale "$work/one.log" "$WINDOW_SIZE" "$work/one.png"

# scaled N [HEIGHT]: N pixels of the window (editor and menu bar, 532x743 at
# 1x) scaled to fit HEIGHT pixels, 1080 unless given.
scaled() { awk -v n="$1" -v h="${2:-1080}" 'BEGIN { printf "%d", n * h / 743 + 0.5 }'; }

export TOLVA_SCALE=1.5
start_app "$app" "$work/fitted.log"
trap 'kill -9 "$APP_PID" ${panel:-} 2>/dev/null || true' EXIT
wait_for_window 60
# The window manager makes its frame known once the window is on the screen,
# and the window then fits again, its frame counted.
read -r frame_left frame_right frame_top frame_bottom <<<"$(frame_extents "$WINDOW_ID")"
inside=$((1080 - frame_top - frame_bottom))
fitted="$(scaled 532 "$inside")x$inside"
wait_for_client_size "$fitted" 10 || fail "at 1.5 in a frame of $frame_top above and $frame_bottom below the window is $(client_size "$WINDOW_ID"), not $fitted"
wait_until_steady "$WINDOW_ID" || fail "the window did not settle after starting"

# The screen rather than the window: what lay off the screen would not be in it.
screenshot_when_steady root "$work/screen.png" || true
read -r x y <<<"$(window_origin "$WINDOW_ID")"
((x - frame_left >= 0 && y - frame_top >= 0 && x + $(scaled 532 "$inside") + frame_right <= 1920 && y + inside + frame_bottom <= 1080)) \
    || fail "the window at $x,$y in its frame does not lie on the screen"
close_window "$WINDOW_ID"
wait_for_exit 10 || fail "the application did not quit"

bar=$(scaled "$MENU_BAR_HEIGHT" "$inside")
editor_size="$(scaled 532 "$inside")x$((inside - bar))"
convert "$work/screen.png" -crop "${editor_size}+${x}+$((y + bar))" +repage "$work/editor.png"
convert "$work/one.png" -crop "${EDITOR_SIZE}+0+${MENU_BAR_HEIGHT}" +repage -resize "${editor_size}!" "$work/one-scaled.png"
difference=$(normalised_rmse "$work/one-scaled.png" "$work/editor.png")
awk -v d="$difference" 'BEGIN { exit !(d < 0.06) }' \
    || fail "the editor on the screen differs from the 1x editor scaled to $editor_size by $difference (RMSE), more than 0.06"

# show_panel LEFT RIGHT TOP BOTTOM: a panel along those edges, once the
# window manager has taken it off the work area; sets panel.
show_panel() {
    local before deadline=$((SECONDS + 10))
    before=$(xprop -root _NET_WORKAREA)
    "$X11_WM" panel "$@" &
    panel=$!
    until [[ "$(xprop -root _NET_WORKAREA)" != "$before" ]]; do
        ((SECONDS < deadline)) || fail "the window manager took no panel off the work area"
        sleep 0.1
    done
}

# hide_panel: ends the panel, once the work area is the whole screen again.
hide_panel() {
    local deadline=$((SECONDS + 10))
    kill "$panel"
    until xprop -root _NET_WORKAREA | grep -q "= 0, 0, 1920, 1080"; do
        ((SECONDS < deadline)) || fail "the work area did not come back after the panel went"
        sleep 0.1
    done
}

show_panel 0 0 40 0
beside_panel="$(scaled 532 $((1040 - frame_top - frame_bottom)))x$((1040 - frame_top - frame_bottom))"
start_app "$app" "$work/beside-panel.log"
wait_for_window 60
wait_for_client_size "$beside_panel" 10 || fail "beside a panel the window is $(client_size "$WINDOW_ID"), not $beside_panel"
close_window "$WINDOW_ID"
wait_for_exit 10 || fail "the application did not quit"

hide_panel
show_panel 0 920 0 0
start_app "$app" "$work/narrow.log"
wait_for_window 60
wait_for_client_size "$fitted" 10 || fail "in a narrow work area the window is $(client_size "$WINDOW_ID"), not $fitted"
read -r x y <<<"$(window_origin "$WINDOW_ID")"
move_pointer $((x + 20)) $((y + bar + 20))
xdotool key ctrl+b
wide=$((1000 - frame_left - frame_right))
with_browser="${wide}x$(awk -v w="$wide" 'BEGIN { printf "%d", 743 * w / 857 + 0.5 }')"
wait_for_client_size "$with_browser" 10 || fail "with the browser the window is $(client_size "$WINDOW_ID"), not $with_browser"
read -r x y <<<"$(window_origin "$WINDOW_ID")"
((x - frame_left == 0)) || fail "with the browser the window lies at $x,$y, not on the work area's left edge"
small() { awk -v n="$1" -v w="$wide" 'BEGIN { printf "%d", n * w / 857 + 0.5 }'; }
small_editor="$(small 532)x$(small 719)"
screenshot_when_steady root "$work/with-browser.png" || true
convert "$work/with-browser.png" -crop "${small_editor}+$((1000 - frame_right - $(small 532)))+$((y + $(small "$MENU_BAR_HEIGHT")))" +repage "$work/small-editor.png"
convert "$work/one.png" -crop "${EDITOR_SIZE}+0+${MENU_BAR_HEIGHT}" +repage -resize "${small_editor}!" "$work/one-small.png"
small_difference=$(normalised_rmse "$work/one-small.png" "$work/small-editor.png")
awk -v d="$small_difference" 'BEGIN { exit !(d < 0.06) }' \
    || fail "the editor beside the browser differs from the 1x editor scaled to $small_editor by $small_difference (RMSE), more than 0.06"
move_pointer $((x + wide - 10)) $((y + bar + 20))
xdotool key ctrl+b
wait_for_client_size "$fitted" 10 || fail "with the browser hidden again the window is $(client_size "$WINDOW_ID"), not $fitted"
close_window "$WINDOW_ID"
wait_for_exit 10 || fail "the application did not quit"
hide_panel

echo "fits screen passed: at TOLVA_SCALE=1.5 the window is $fitted on a 1920x1080 screen (its editor against the 1x one scaled: RMSE $difference), $beside_panel beside a panel, $with_browser with the browser in a work area 1000 wide (its editor: RMSE $small_difference)"
