#!/usr/bin/env bash
# Starts the real application, checks its window, keeps a screenshot, closes
# the window as a window manager would and expects a clean exit.
# Usage (on a virtual screen, see virtual-screen.sh): smoke-test.sh APP X11_WM OUTPUT_DIR
set -euo pipefail

app=$1 X11_WM=$2 out=$3
source "$(dirname "$0")/xvfb-app.sh"
mkdir -p "$out"

start_app "$app" "$out/smoke-app.log"
trap 'kill -9 "$APP_PID" 2>/dev/null || true' EXIT

wait_for_window 60
wait_for_client_size "$WINDOW_SIZE" 10

# Let the first paint land before the picture is taken.
wait_until_steady "$WINDOW_ID" || fail "the window did not settle after starting"
import -window root "$out/smoke-start.png"

close_window "$WINDOW_ID"
wait_for_exit 10
cat "$out/smoke-app.log"
[[ "$APP_STATUS" -eq 0 ]] || { echo "the application exited with status $APP_STATUS" >&2; exit 1; }
echo "smoke test passed: window $WINDOW_SIZE (the editor $EDITOR_SIZE below the menu bar), clean exit"
