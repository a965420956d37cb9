#!/usr/bin/env bash
# The window at the desktop's scale: started once at 1x and once under an
# Xft.dpi of 144 (set as a desktop sets it, in the root window's resources),
# where the whole window must be 1.5 times as large and the editor must look
# as the 1x editor scaled up, within a tolerance for the sharper rendering.
# Then TOLVA_SCALE=1.25 overrides the desktop.
# Usage (on a virtual screen of at least 1920x1200, see virtual-screen.sh): hidpi.sh APP X11_WM OUTPUT_DIR
set -euo pipefail

app=$1 X11_WM=$2 out=$3
source "$(dirname "$0")/xvfb-app.sh"

work="$out/hidpi"
rm -rf "$work"
mkdir -p "$work"

xprop -root -remove RESOURCE_MANAGER 2>/dev/null || true
run_at_scale "$work/one.log" "$WINDOW_SIZE" "$work/one.png"

xprop -root -f RESOURCE_MANAGER 8s -set RESOURCE_MANAGER "$(printf 'Xft.dpi:\t144\n')"
run_at_scale "$work/one-and-a-half.log" "798x1114" "$work/one-and-a-half.png"

# The editor alone: below the menu bar, which is 24 pixels at 1x and 36 at 1.5x.
convert "$work/one.png" -crop "532x719+0+24" +repage -resize '798x1078!' "$work/one-scaled.png"
convert "$work/one-and-a-half.png" -crop "798x1078+0+36" +repage "$work/one-and-a-half-editor.png"
difference=$(normalised_rmse "$work/one-scaled.png" "$work/one-and-a-half-editor.png")
awk -v d="$difference" 'BEGIN { exit !(d < 0.06) }' \
    || fail "the editor at 1.5x differs from the 1x editor scaled up by $difference (RMSE), more than 0.06"

# A window shifted by one slot's width is far from it: the tolerance tells them apart.
convert "$work/one-and-a-half-editor.png" -roll +381+0 "$work/shifted.png"
shifted=$(normalised_rmse "$work/one-scaled.png" "$work/shifted.png")
awk -v d="$shifted" 'BEGIN { exit !(d >= 0.06) }' || fail "the tolerance does not tell a shifted editor apart ($shifted)"

xprop -root -remove RESOURCE_MANAGER
export TOLVA_SCALE=1.25
run_at_scale "$work/one-and-a-quarter.log" "665x929" "$work/one-and-a-quarter.png"

echo "hidpi passed: 1x, 1.5x from Xft.dpi 144 (RMSE $difference against the 1x editor scaled; shifted $shifted), 1.25x from TOLVA_SCALE"
