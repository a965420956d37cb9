#!/usr/bin/env bash
# virtual-screen.sh WIDTHxHEIGHTxDEPTH COMMAND [ARGS...]
#
# Runs COMMAND on a virtual X screen of its own, with a window manager as on
# any desktop (openbox: it frames each window and gives a new window the
# keyboard), and stops both after it.
# Tests run at the same time, so a display is taken, not guessed as xvfb-run -a
# does: Xvfb locks its display number itself and gives up on one that another
# server holds, and then the next number is tried. The numbers start at 100,
# well clear of :0, which JUCE connects to when a test has no DISPLAY at all.
# No reset, so that the atoms that x11_wm creates stay while the application
# runs. The exit status is COMMAND's.
set -euo pipefail

screen=$1
shift

display_file=$(mktemp)
server="" manager=""
trap '[[ -n "$manager" ]] && kill "$manager" 2>/dev/null; [[ -n "$server" ]] && kill "$server" 2>/dev/null; wait 2>/dev/null; rm -f "$display_file"' EXIT

# running PID: whether the process runs (and is not a zombie yet to be reaped).
running() {
    kill -0 "$1" 2>/dev/null && [[ "$(ps -o stat= -p "$1")" != Z* ]]
}

# start_server DISPLAY: starts Xvfb on the display and waits until it takes
# connections (-displayfd tells the number then); fails if the display is taken.
start_server() {
    : >"$display_file"
    Xvfb ":$1" -displayfd 3 -screen 0 "$screen" -noreset -nolisten tcp 3>"$display_file" 2>/dev/null &
    server=$!
    local deadline=$((SECONDS + 30))
    until [[ -s "$display_file" ]]; do
        running "$server" || { server=""; return 1; }
        ((SECONDS < deadline)) || { echo "Xvfb did not start on :$1 within 30 s" >&2; exit 1; }
        sleep 0.1
    done
}

first=$((100 + $$ % 400))
for ((display = first; display < first + 50; ++display)); do
    start_server "$display" && break
done
[[ -n "$server" ]] || { echo "no free display from :$first to :$((first + 49))" >&2; exit 1; }

DISPLAY=":$display"
export DISPLAY

# The manager runs once it names itself on the root window.
openbox --sm-disable --config-file /etc/xdg/openbox/rc.xml >/dev/null 2>&1 &
manager=$!
deadline=$((SECONDS + 30))
until xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id"; do
    running "$manager" || { echo "openbox exited on :$display" >&2; exit 1; }
    ((SECONDS < deadline)) || { echo "openbox did not start on :$display within 30 s" >&2; exit 1; }
    sleep 0.1
done

"$@"
