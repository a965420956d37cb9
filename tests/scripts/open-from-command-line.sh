#!/usr/bin/env bash
# Starts the real application as a file manager's "Open with" does: once with
# two audio files (a relative and an absolute path), which fill slots 1 and 2,
# once with a bank folder, which is opened, and once with a bank folder between
# two audio files, which fill the opened bank's empty slots. Each time the bank
# is exported through the dialog and the written files tell what the slots
# held. Also checks that the window carries its icon in every size.
# Usage (under xvfb-run): open-from-command-line.sh APP X11_WM OUTPUT_DIR
set -euo pipefail

app=$1 X11_WM=$2 out=$3
source "$(dirname "$0")/xvfb-app.sh"

work="$out/open-from-command-line"
rm -rf "$work"
mkdir -p "$work/sources" "$work/card-files" "$work/card-bank" "$work/card-mixed"

sox -n -r 44100 -b 16 -c 1 "$work/sources/Kick.wav" synth 0.2 sine 60 vol 0.5
sox -n -r 44100 -b 16 -c 1 "$work/sources/Hat.wav" synth 0.1 sine 3000 vol 0.5
sox -n -r 44100 -b 16 -c 1 "$work/sources/Snare.wav" synth 0.15 noise vol 0.5
sox -n -r 44100 -b 16 -c 1 "$work/sources/Clap.wav" synth 0.1 square 400 vol 0.5

# run_and_export CARD ARGUMENT...: starts the program with the arguments,
# waits for it to settle, exports into CARD and quits.
run_and_export() {
    local card=$1
    shift
    start_app "$app" "$work/app.log" "$@"
    trap 'kill -9 "$APP_PID" 2>/dev/null || true' EXIT
    wait_for_window 60
    # Until the files have loaded: a slot's progress bar and the status line change the window.
    screenshot_when_steady "$WINDOW_ID" "$work/started.png"

    export_through_dialog "$card" "Bank 1"
}

# tree CARD: the written files, one line.
tree() { (cd "$1" && find . -mindepth 1 | sort | tr '\n' '|'); }

pushd "$work/sources" >/dev/null
run_and_export "$work/card-files" Kick.wav "$work/sources/Hat.wav"
popd >/dev/null

xprop -id "$WINDOW_ID" _NET_WM_ICON >"$work/icons.txt"
for size in 16 24 32 48 64 128; do
    grep -q "Icon ($size x $size)" "$work/icons.txt" \
        || fail "the window has no $size x $size icon, only: $(grep -o 'Icon ([0-9]* x [0-9]*)' "$work/icons.txt" | tr '\n' ' ')"
done

close_window "$WINDOW_ID"
wait_for_exit 10 || fail "the application did not quit"

expected="./Bank 1|./Bank 1/1|./Bank 1/1/Kick.wav|./Bank 1/2|./Bank 1/2/Hat.wav|./Bank 1/info.txt|"
[[ "$(tree "$work/card-files")" == "$expected" ]] || fail "two files gave '$(tree "$work/card-files")', expected '$expected'"

run_and_export "$work/card-bank" "$work/card-files/Bank 1"
close_window "$WINDOW_ID"
wait_for_exit 10 || fail "the application did not quit"

[[ "$(tree "$work/card-bank")" == "$expected" ]] || fail "the bank folder gave '$(tree "$work/card-bank")', expected '$expected'"
cmp "$work/card-files/Bank 1/1/Kick.wav" "$work/card-bank/Bank 1/1/Kick.wav" || fail "the reopened bank's sample changed"

# The bank (Kick and Hat in channels 1 and 2) is opened first, whatever the order; the files then fill channels 3 and 4.
run_and_export "$work/card-mixed" "$work/sources/Snare.wav" "$work/card-files/Bank 1" "$work/sources/Clap.wav"
close_window "$WINDOW_ID"
wait_for_exit 10 || fail "the application did not quit"

mixed="./Bank 1|./Bank 1/1|./Bank 1/1/Kick.wav|./Bank 1/2|./Bank 1/2/Hat.wav|./Bank 1/3|./Bank 1/3/Snare.wav|./Bank 1/4|./Bank 1/4/Clap.wav|./Bank 1/info.txt|"
[[ "$(tree "$work/card-mixed")" == "$mixed" ]] || fail "files and a bank folder gave '$(tree "$work/card-mixed")', expected '$mixed'"
cmp "$work/card-files/Bank 1/2/Hat.wav" "$work/card-mixed/Bank 1/2/Hat.wav" || fail "the bank opened with files changed its sample"

echo "open from the command line passed: $expected and $mixed"
