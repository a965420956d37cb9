#!/usr/bin/env bash
# The sample browser's figures (see bench/BrowserBench.cpp), in a release
# build: the time from a key's request to the first non-silent block handed
# to the device, for 10 s files of several kinds read from the page cache,
# a 60 s file, and a folder of 10,000 short audio files: the time until all names show,
# until every header is in, and the longest stall of the message thread.
# Usage: bench/browser.sh   (run it when no build is busy)
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/lib.sh

build_bench tolva_browser_bench
bench=$bench_build/bench/tolva_browser_bench
data=$bench_data/browser
mkdir -p "$data/ten-seconds" "$data/ten-thousand" "$data/long"

if [[ ! -f "$data/ten-seconds/.made" ]]; then
    sox -R -n -r 44100 -b 16 -c 2 "$data/ten-seconds/a 44k stereo.wav" synth 10 sine 440 vol 0.5
    sox -R -n -r 48000 -b 24 -c 2 "$data/ten-seconds/b 48k stereo 24.wav" synth 10 sine 660 vol 0.5
    sox -R -n -r 96000 -b 24 -c 2 "$data/ten-seconds/c 96k stereo 24.wav" synth 10 sine 880 vol 0.5
    sox -R -n -r 44100 -b 16 -c 1 "$data/ten-seconds/d 44k mono.wav" synth 10 sine 330 vol 0.5
    touch "$data/ten-seconds/.made"
fi

# A longer file starts once converted whole: its time grows with its length.
[[ -f "$data/long/60 s 48k stereo.wav" ]] || sox -R -n -r 48000 -b 24 -c 2 "$data/long/60 s 48k stereo.wav" synth 60 sine 500 vol 0.5

if [[ ! -f "$data/ten-thousand/.made" ]]; then
    sox -R -n -r 44100 -b 16 -c 1 "$data/one.wav" synth 0.05 sine 440 vol 0.5
    for i in $(seq 1 10000); do cp "$data/one.wav" "$data/ten-thousand/sample $i.wav"; done
    touch "$data/ten-thousand/.made"
fi

# Read once, so that the files are in the page cache.
cat "$data/ten-seconds/"*.wav "$data/long/"*.wav >/dev/null
"$bench" latency "$data/ten-seconds"
"$bench" latency "$data/long"
"$bench" folder "$data/ten-thousand"
