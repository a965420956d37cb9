#!/usr/bin/env bash
# The window's own figures, measured on the real application under Xvfb:
# loading a long file (time until its waveform shows, and the longest stall of
# the message thread meanwhile, from the application's benchmark log and from
# outside, as the time to draw a patch that another window uncovers), then
# its idle CPU use over 30 s, its threads and its resident memory, with no
# slot loaded and with eight 10-minute samples loaded. Files are chosen in the open dialog:
# the long file alone in its folder, the eight samples all of a folder. The
# idle figures come from a second run without the benchmark log, whose 10 ms
# timer would be all that they measure.
# Usage (under xvfb-run): bench/window.sh APP X11_WM HOUR_FOLDER EIGHT_SAMPLES_FOLDER WORK_DIR
set -euo pipefail

app=$1 X11_WM=$2 hour_folder=$3 eight_folder=$4 work=$5
source "$(dirname "$0")/../tests/scripts/xvfb-app.sh"
source "$(dirname "$0")/window-lib.sh"
mkdir -p "$work"

log="$work/benchmark.log"

TOLVA_BENCHMARK_LOG="$log" start_app "$app" "$work/app.log"
trap 'kill -9 "${APP_PID:-}" 2>/dev/null || true' EXIT
wait_for_window 60

load_from_folder "$hour_folder" 1

# Meanwhile, as a user sees it, until the waveform is whole.
repaints="$work/repaint-times"
repaint_times_until " waveform complete\$" "$log" "$repaints"

awk '
    $2 == "load" && $3 == "started" && ! started { started = $1 }
    $2 == "sample" && $3 == "shown" && ! shown { shown = $1 }
    $2 == "waveform" && $3 == "complete" && ! complete { complete = $1 }
    $2 == "late" && started && ! complete && $3 > stall { stall = $3 }
    END {
        printf "  a %s: sample shown after %.2f s, whole waveform after %.2f s\n", name, (shown - started) / 1000, (complete - started) / 1000
        printf "  longest stall of the message thread meanwhile: %.1f ms (ticks due every 10 ms)\n", stall
    }' name="60-minute 96 kHz stereo file" "$log"
echo "  a patch uncovered meanwhile drawn again after: $(repaint_summary "$repaints")"

close_window "$WINDOW_ID"
wait_for_exit 30 || fail "the application did not quit"

start_app "$app" "$work/app-idle.log"
wait_for_window 60
sleep 3

echo "  idle, no slot loaded: $(cpu_percent_over 30) % of a core, $(resident_mib) MiB resident, $(threads)"

load_from_folder "$eight_folder" 8
wait_until_settled 600
sleep 3

echo "  idle, eight 10-minute samples loaded: $(cpu_percent_over 30) % of a core, $(resident_mib) MiB resident, $(threads)"

close_window "$WINDOW_ID"
wait_for_exit 30 || fail "the application did not quit"
