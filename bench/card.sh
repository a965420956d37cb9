#!/usr/bin/env bash
# Times `tolva export` of the benchmark bank (eight 60-second 96 kHz 24-bit
# stereo files, bench/lib.sh) over the bank an earlier export left, into a
# folder of the temporary file system and onto an exFAT image served by
# exfat-fuse, as a card is: with tolva built from REVISION (before a change)
# and from the working tree. Prints the median of each. Needs root (losetup,
# mount). Run it when no build is busy; builds take the shared build lock.
# Usage: bench/card.sh REVISION [RUNS]   (default 5 runs)
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/lib.sh

revision=$1
runs=${2:-5}
before_src=$bench_build/before-src
before_build=$bench_build/before

scripts/install-deps.sh --with-tests

build_tolva_at "$revision" "$before_src" "$before_build"
build_tolva . "$bench_build"
make_bank_inputs

card=$(mktemp -d)
loop=""
server=""
cleanup() {
    [[ -n "$server" ]] && { umount "$card/mnt" 2>/dev/null || true; wait "$server" 2>/dev/null || true; }
    [[ -n "$loop" ]] && losetup -d "$loop"
    rm -rf "$card"
}
trap cleanup EXIT

truncate -s 512M "$card/card.img"
mkfs.exfat "$card/card.img" >/dev/null
loop=$(losetup --find --show "$card/card.img")
mkdir "$card/mnt"
mount.exfat-fuse -d "$loop" "$card/mnt" >/dev/null 2>&1 &
server=$!
for _ in $(seq 100); do mountpoint -q "$card/mnt" && break; sleep 0.1; done
mountpoint -q "$card/mnt"

# median_export TOLVA OUT: the median wall time of RUNS exports over the bank the first one leaves
median_export() {
    mkdir -p "$2"
    "$1" export --out "$2" "${BANK_INPUTS[@]}"
    local times=() r
    for ((r = 0; r < runs; r++)); do
        times+=("$(seconds "$1" export --out "$2" "${BANK_INPUTS[@]}")")
    done
    printf '%s\n' "${times[@]}" | median
}

echo "tolva export of the whole bank over an earlier one, median of $runs runs on $(nproc) cores:"
for where in temporary exfat; do
    for build in before after; do
        tolva=$bench_build/tolva_artefacts/Release/tolva
        [[ $build == before ]] && tolva=$before_build/tolva_artefacts/Release/tolva
        out=$bench_data/card-$build
        [[ $where == exfat ]] && out=$card/mnt/$build
        printf '  %-9s %-6s %.3f s\n' "$where" "$build" "$(median_export "$tolva" "$out")"
        rm -rf "$out"
    done
done
