#!/usr/bin/env bash
# Starts the real application, keeps screenshots of its window and checks
# pixels where the layout puts the slots, their "Empty" texts, the disabled
# play icons, the fields and the white background; clicks into the bank name
# field to see the focused outline; closes the window as a window manager
# would and expects a clean exit with no look destroyed while still in use.
# Usage (on a virtual screen, see virtual-screen.sh): appearance-test.sh APP X11_WM OUTPUT_DIR
set -euo pipefail

app=$1 X11_WM=$2 out=$3
source "$(dirname "$0")/xvfb-app.sh"
mkdir -p "$out"

# The palette, as ImageMagick prints it.
WHITE=FFFFFF BORDER=CFD7DF BACKGROUND=F5F8F9 DARK_TEXT=1F2328 LIGHT_TEXT=656D76 BLUE=00ADEF

failures=0

# expect_pixel IMAGE X Y COLOUR WHAT
expect_pixel() {
    local found
    found=$(pixel "$1" "$2" "$3")
    if [[ "$found" != "$4" ]]; then
        echo "FAIL $5: pixel ($2, $3) is #$found, expected #$4" >&2
        failures=$((failures + 1))
    fi
}

# count_colour IMAGE X Y W H COLOUR: how many pixels of the area have the colour.
count_colour() {
    convert "$1" -alpha off -crop "$4x$5+$2+$3" +repage txt:- | grep -ci "#$6" || true
}

start_app "$app" "$out/appearance-app.log"
trap 'kill -9 "$APP_PID" 2>/dev/null || true' EXIT

wait_for_window 60
wait_for_client_size "$WINDOW_SIZE" 10

# Let the first paint land before the picture is taken.
wait_until_steady "$WINDOW_ID" || fail "the window did not settle after starting"
start="$out/appearance-start.png"
editor_screenshot "$start"

for i in 0 1 2 3 4 5 6 7; do
    x=$((i % 2 == 0 ? 8 : 270))
    y=$((8 + (i / 2) * 162))
    slot="slot $((i + 1))"

    # The slot's 2-pixel outline, 2 pixels in from its 254 x 154 bounds.
    expect_pixel "$start" $((x + 1)) $((y + 77)) $BORDER "$slot left outline"
    expect_pixel "$start" $((x + 252)) $((y + 77)) $BORDER "$slot right outline"
    expect_pixel "$start" $((x + 127)) $((y + 2)) $BORDER "$slot top outline"
    expect_pixel "$start" $((x + 127)) $((y + 151)) $BORDER "$slot bottom outline"

    blue=$(count_colour "$start" $((x + 7)) $((y + 27)) 242 60 $BLUE)
    if ((blue < 20)); then
        echo "FAIL $slot: only $blue pixels of the \"Empty\" text's blue in its waveform area" >&2
        failures=$((failures + 1))
    fi

    # The play button (172, 112): disc above the cut-out triangle, and the triangle.
    expect_pixel "$start" $((x + 189)) $((y + 121)) $BORDER "$slot disabled play icon"
    expect_pixel "$start" $((x + 189)) $((y + 129)) $BACKGROUND "$slot play button fill"
    # The open button (212, 112): the page's first text line.
    expect_pixel "$start" $((x + 229)) $((y + 129)) $DARK_TEXT "$slot page icon"
    # The sample name field (7, 112).
    expect_pixel "$start" $((x + 8)) $((y + 129)) $BORDER "$slot name field outline"
done

expect_pixel "$start" 4 4 $WHITE "background, top left"
expect_pixel "$start" 266 85 $WHITE "background between the slot columns"
expect_pixel "$start" 345 700 $WHITE "background between the fields and the button"
expect_pixel "$start" 9 693 $BORDER "bank number field outline"
expect_pixel "$start" 174 693 $BORDER "bank name field outline"
expect_pixel "$start" 365 693 $BORDER "export button outline"
expect_pixel "$start" 374 693 $BACKGROUND "export button fill"

# A click opens the bank name field's editor, which takes the focus.
click_at "$WINDOW_ID" 293 693
wait_until_steady "$WINDOW_ID" || fail "the window did not settle with the bank name field open"
editing="$out/appearance-editing.png"
editor_screenshot "$editing"
expect_pixel "$editing" 174 693 $LIGHT_TEXT "focused bank name editor outline"
expect_pixel "$editing" 9 693 $BORDER "bank number field outline while the other field is edited"

close_window "$WINDOW_ID"
wait_for_exit 10
cat "$out/appearance-app.log"
[[ "$APP_STATUS" -eq 0 ]] || { echo "FAIL the application exited with status $APP_STATUS" >&2; failures=$((failures + 1)); }

# JUCE's debug build reports a look destroyed while a component still uses it,
# and objects that its leak detector saw leak.
if grep -E "JUCE Assertion failure in juce_LookAndFeel\.cpp|Leaked objects detected" "$out/appearance-app.log"; then
    echo "FAIL the application reported the above while closing" >&2
    failures=$((failures + 1))
fi

((failures == 0)) || { echo "$failures appearance checks failed; screenshots in $out" >&2; exit 1; }
echo "appearance test passed: screenshots in $out"
