#!/usr/bin/env bash
# How soon the edit view makes a change heard and drawn, measured on the real
# application under Xvfb with a sample in slot 1 playing in its edit view:
# the start marker dragged five times, the fade-in's handle three times and
# the gain set four times, each change one step. From the application's
# benchmark log: "edit heard" once the preview plays the changed sound as
# the export writes it, "edit drawn" once the waveform shows it, both in ms
# from the change reaching the view.
# Usage (under xvfb-run): bench/edit-view.sh APP X11_WM SAMPLE WORK_DIR
set -euo pipefail

app=$1 X11_WM=$2 sample=$3 work=$4
source "$(dirname "$0")/../tests/scripts/xvfb-app.sh"
source "$(dirname "$0")/window-lib.sh"
mkdir -p "$work"

edit_view_of "$app" "$sample" "$work"
log=$BENCHMARK_LOG

# drag X1 Y1 X2 Y2: in the edit view's client coordinates, in small moves.
drag() {
    read -r -a origin <<<"$(window_origin "$EDIT_ID")"
    move_pointer $((origin[0] + $1)) $((origin[1] + $2))
    sleep 0.2
    xdotool mousedown 1
    for step in 1 2 3 4 5; do
        move_pointer $((origin[0] + $1 + ($3 - $1) * step / 5)) $((origin[1] + $2 + ($4 - $2) * step / 5))
        sleep 0.02
    done
    xdotool mouseup 1
    sleep 0.5
}

# The layout of a view of 900 x 440: "Play" at 48,24, the waveform from 8,48
# with its fades' handles in its top 12 pixels, the gain slider from x 58 to
# 298 at y 384.
click_at "$EDIT_ID" 48 24
sleep 0.5

for i in 1 2 3 4 5; do
    drag $((9 + (i - 1) * 30)) 180 $((9 + i * 30)) 180
done

for i in 1 2 3; do
    drag $((9 + 150 + (i - 1) * 20)) 54 $((9 + 150 + i * 20)) 54
done

for x in 120 200 90 178; do
    click_at "$EDIT_ID" "$x" 384
    sleep 0.5
done

close_window "$EDIT_ID"
sleep 0.5
close_window "$WINDOW_ID"
wait_for_exit 20 || true

# figures EVENT: count, median and longest of the event's milliseconds.
figures() {
    awk -v e="$1" '$2 == "edit" && $3 == e { print $4 }' "$log" | sort -n \
        | awk '{ v[NR] = $1 } END { if (NR == 0) { print "none"; exit }
                                    printf "%d changes, median %.1f ms, longest %.1f ms", NR, v[int((NR + 1) / 2)], v[NR] }'
}

echo "  edit view, $(basename "$sample") playing: heard after a change: $(figures heard)"
echo "  edit view, $(basename "$sample"): drawn after a change: $(figures drawn)"
