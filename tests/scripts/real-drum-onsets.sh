#!/usr/bin/env bash
# tolva's onsets, at their defaults, on loops made at test time of the hits
# of real kits (Debian's hydrogen-drumkits; see tests/tools/kitloops.py):
# F at least 0.95, and 92 % of the matched cuts from 10 ms before to 1 ms
# after their hit (93 % now). bench/onsets-real.sh sets more loops beside
# aubio's.
# Usage: real-drum-onsets.sh TOLVA WORK_FOLDER
set -euo pipefail

tolva=$1 work=$2
kitloops="$(dirname "$0")/../tools/kitloops.py"

rm -rf "$work"
python3 "$kitloops" make --out "$work" --loops 16 --seed 7
python3 "$kitloops" score --loops "$work" --verbose --require-f 0.95 --require-placement 0.92 tolva="$tolva"
