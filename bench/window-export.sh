#!/usr/bin/env bash
# The window while a bank of eight 10-minute 96 kHz stereo samples exports,
# measured on the real application under Xvfb: the export's time, the longest
# stall of the message thread meanwhile from the application's benchmark log,
# and from outside the time to draw a patch that another window uncovers.
# The samples are all the files of a folder, chosen in the open dialog; the
# bank is exported into WORK_DIR/card.
# Usage (under xvfb-run): bench/window-export.sh APP X11_WM EIGHT_SAMPLES_FOLDER WORK_DIR
set -euo pipefail

app=$1 X11_WM=$2 eight_folder=$3 work=$4
source "$(dirname "$0")/../tests/scripts/xvfb-app.sh"
source "$(dirname "$0")/window-lib.sh"
rm -rf "$work"
mkdir -p "$work/card"

log="$work/benchmark.log"
export_title="Select export location..."

TOLVA_BENCHMARK_LOG="$log" start_app "$app" "$work/app.log"
trap 'kill -9 "${APP_PID:-}" 2>/dev/null || true' EXIT
wait_for_window 60

load_from_folder "$eight_folder" 8
wait_until_settled 600

open_dialog "${export_button[@]}" "$export_title"
choose_in_dialog "$export_title" "$work/card/"
repaints="$work/repaint-times"
repaint_times_until " export finished\$" "$log" "$repaints"

written=$(find "$work/card/Bank 1" -name "*.wav" | wc -l)
((written == 8)) || fail "the export wrote $written samples, not 8"

awk '
    $2 == "export" && $3 == "started" { started = $1 }
    $2 == "export" && $3 == "finished" { finished = $1 }
    $2 == "late" && started && ! finished && $3 > stall { stall = $3; at = $1 - started }
    END {
        printf "  export of eight 10-minute 96 kHz stereo samples: %.2f s\n", (finished - started) / 1000
        printf "  longest stall of the message thread meanwhile: %.1f ms, %.2f s into the export (ticks due every 10 ms)\n", stall, at / 1000
    }' "$log"
echo "  a patch uncovered meanwhile drawn again after: $(repaint_summary "$repaints")"

close_window "$WINDOW_ID"
wait_for_exit 30 || fail "the application did not quit"
