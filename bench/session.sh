#!/usr/bin/env bash
# What keeping the work costs (bench/SessionBench.cpp): the fingerprint of a
# 2 GiB source, cold and warm, and an autosave of the benchmark bank's eight
# sources. Run it when no build is busy.
# Usage: bench/session.sh
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/lib.sh

build_bench tolva_session_bench
make_bank_inputs

large=$bench_data/large-2GiB.bin
[[ -f "$large" ]] || head -c $((2 * 1024 * 1024 * 1024)) /dev/urandom >"$large"

"$bench_build/bench/tolva_session_bench" "$large" "${BANK_INPUTS[@]}"
