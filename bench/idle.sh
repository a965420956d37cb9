#!/usr/bin/env bash
# The window's idle CPU use by where the pointer rests, as on a desktop: on a
# 1600x1000 virtual screen with a window manager (openbox), a release build,
# nothing playing. Three windows: no slot loaded; eight 10-second samples;
# eight samples and the sample browser shown. For each, 15 s with the pointer
# over the editor, over the browser (where shown), at the screen's corner,
# over another program's window and on the empty screen: % of a core from
# the ticks and, in brackets, from the scheduler, and how often each thread
# woke meanwhile (context switches a second).
# Usage: bench/idle.sh   (run it when no build is busy)
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/lib.sh

if [[ -z "${TOLVA_IDLE_ON_SCREEN:-}" ]]; then
    build_bench VeskTolvaBankMaker x11_wm
    mkdir -p "$bench_data/idle"
    for i in 1 2 3 4 5 6 7 8; do
        [[ -f "$bench_data/idle/tone$i.wav" ]] || sox -n -r 48000 -b 16 -c 2 "$bench_data/idle/tone$i.wav" synth 10 sine $((110 * i)) vol 0.5
    done
    exec tests/scripts/virtual-screen.sh 1600x1000x24 env TOLVA_IDLE_ON_SCREEN=1 "$0" "$@"
fi

app="$bench_build/VeskTolvaBankMaker_artefacts/Release/Vesk Tolva Bank Maker"
X11_WM="$bench_build/tests/tools/x11_wm"
source tests/scripts/xvfb-app.sh
source bench/window-lib.sh
fail() { echo "FAILED: $*" >&2; exit 1; }
work="$bench_data/idle-run"
rm -rf "$work" && mkdir -p "$work"
samples=("$bench_data"/idle/tone*.wav)

# Another program's window, framed by the window manager as the program's are.
xmessage -geometry 300x150+1250+800 "another program" &
other=$!
trap 'kill -9 "${APP_PID:-}" "$other" 2>/dev/null || true' EXIT

# measure PLACE X Y: 15 s idle with the pointer resting there.
measure() {
    move_pointer "$2" "$3"
    sleep 2
    local before after
    before=$(mktemp) after=$(mktemp)
    wakes_by_thread >"$before"
    local cpu
    cpu=$(cpu_percent_over 15)
    wakes_by_thread >"$after"
    printf "    %-16s %s %% of a core; wakes a second: %s\n" "$1" "$cpu" \
        "$(join -j 2 <(sort -k 2 "$before") <(sort -k 2 "$after") | awk '{ d = ($3 - $2) / 15; if (d >= 0.05) sub (/^[0-9]+:/, "", $1); printf "%s %.1f, ", $1, d }' | sed 's/, $//')"
    rm -f "$before" "$after"
}

# window_at ARGS...: starts the application and waits until it is idle.
window_at() {
    start_app "$app" "$work/app.log" "$@"
    wait_for_window 60
    wait_until_settled 120
    sleep 3
    read -r wx wy <<<"$(window_origin "$WINDOW_ID")"
    read -r ww wh <<<"$(client_size "$WINDOW_ID" | tr x ' ')"
}

places() {
    measure "over the editor" $((wx + ww - 120)) $((wy + wh / 2))
    [[ "${1:-}" == browser ]] && measure "over the browser" $((wx + 100)) $((wy + wh / 2))
    measure "screen's corner" 1599 999
    measure "another window" 1400 880
    measure "empty screen" 1200 300
}

echo "idle, pointer by place (release build, openbox, 1600x1000):"
echo "  no slot loaded:"
window_at
places
close_window "$WINDOW_ID"; wait_for_exit 10 || fail "the application did not quit"

echo "  eight samples loaded:"
window_at "${samples[@]}"
places
close_window "$WINDOW_ID"; wait_for_exit 10 || fail "the application did not quit"

echo "  eight samples and the browser:"
window_at --browse "$bench_data/idle" "${samples[@]}"
places browser
echo "  threads: $(threads)"
close_window "$WINDOW_ID"; wait_for_exit 10 || fail "the application did not quit"
