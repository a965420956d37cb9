#!/usr/bin/env bash
# Runs the load fuzzer for a bounded number of inputs, each bounded in time
# and memory, starting from a corpus of one valid file of every format and
# every input that ever made it fail.
# Usage: fuzz-load.sh FUZZER CORPUS_MAKER REGRESSIONS_FOLDER WORK_FOLDER
set -euo pipefail

fuzzer=$1 corpus_maker=$2 regressions=$3 work=$4
runs=${TOLVA_FUZZ_RUNS:-50000}

rm -rf "$work"
mkdir -p "$work/found" "$work/seeds" "$work/failures"
"$corpus_maker" "$work/seeds"

# New inputs go to the first folder; failures are written with the prefix.
if ! "$fuzzer" -runs="$runs" -seed=1 -timeout=10 -rss_limit_mb=2048 -max_len=65536 \
        -print_final_stats=1 -artifact_prefix="$work/failures/" \
        "$work/found" "$work/seeds" "$regressions"; then
    echo "The fuzzer failed. Keep its input as a regression case:" >&2
    ls "$work/failures" >&2
    echo "  cp $work/failures/<file> $(cd "$regressions" && pwd)/" >&2
    exit 1
fi
