#!/usr/bin/env bash
# virtual-screen.sh WIDTHxHEIGHTxDEPTH COMMAND [ARGS...]
#
# Runs COMMAND on a virtual X screen of its own, and stops the screen after it.
# The server picks a free display itself and tells which one (-displayfd), so
# tests that run at the same time never race for a display, as the guesses of
# xvfb-run -a can. No reset, so that the atoms that x11_wm creates stay while
# the application runs. The exit status is COMMAND's.
set -euo pipefail

screen=$1
shift

display_file=$(mktemp)
Xvfb -displayfd 3 -screen 0 "$screen" -noreset -nolisten tcp 3>"$display_file" 2>/dev/null &
server=$!
trap 'kill "$server" 2>/dev/null; wait "$server" 2>/dev/null; rm -f "$display_file"' EXIT

# The number arrives once the server takes connections.
deadline=$((SECONDS + 30))
until [[ -s "$display_file" ]]; do
    kill -0 "$server" 2>/dev/null || { echo "Xvfb did not start" >&2; exit 1; }
    ((SECONDS < deadline)) || { echo "Xvfb did not tell its display within 30 s" >&2; exit 1; }
    sleep 0.1
done

DISPLAY=":$(head -n 1 "$display_file")"
export DISPLAY
"$@"
