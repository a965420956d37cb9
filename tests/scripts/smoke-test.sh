#!/usr/bin/env bash
# Starts the real application, checks its window, keeps a screenshot, closes
# the window as a window manager would and expects a clean exit.
# Usage (under xvfb-run -a): smoke-test.sh APP SEND_WM_DELETE OUTPUT_DIR
set -euo pipefail

app=$1 send_wm_delete=$2 out=$3
source "$(dirname "$0")/xvfb-app.sh"
mkdir -p "$out"

"$send_wm_delete" --intern
start_app "$app" "$out/smoke-app.log"
trap 'kill -9 "$APP_PID" 2>/dev/null || true' EXIT

wait_for_window 60
wait_for_client_size "$WINDOW_ID" 532x719
size=$(client_size "$WINDOW_ID")

# Let the first paint land before the picture is taken.
sleep 1
import -window root "$out/smoke-start.png"

"$send_wm_delete" "$WINDOW_ID"
wait_for_exit 10
cat "$out/smoke-app.log"
[[ "$APP_STATUS" -eq 0 ]] || { echo "the application exited with status $APP_STATUS" >&2; exit 1; }
echo "smoke test passed: window $size, clean exit"
