#!/usr/bin/env bash
# Times `tolva card ls` of a card of 99 banks of 8 one-second module samples,
# each bank with its info.txt: in a folder of the temporary file system and on
# an exFAT image served by exfat-fuse, as a card is. Prints the median of RUNS
# listings with the files in the page cache (one listing first warms it), and
# on exFAT the first listing after mounting too. Checks that each listing
# found all 99 banks. Needs root (losetup, mount). Run it when no build is
# busy; the build takes the shared build lock.
# Usage: bench/card-ls.sh [RUNS]   (default 9 runs)
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/lib.sh

runs=${1:-9}

scripts/install-deps.sh --with-tests
build_tolva . "$bench_build"
tolva=$bench_build/tolva_artefacts/Release/tolva

card=$(mktemp -d)
loop=""
server=""
unmount() {
    [[ -n "$server" ]] && { umount "$card/mnt" 2>/dev/null || true; wait "$server" 2>/dev/null || true; }
    server=""
}
cleanup() {
    unmount
    [[ -n "$loop" ]] && losetup -d "$loop"
    rm -rf "$card"
}
trap cleanup EXIT

mount_exfat() {
    mount.exfat-fuse -d "$loop" "$card/mnt" >/dev/null 2>&1 &
    server=$!
    for _ in $(seq 100); do mountpoint -q "$card/mnt" && break; sleep 0.1; done
    mountpoint -q "$card/mnt"
}

# fill_card DIR: 99 banks of 8 samples, each a second of 44100 Hz 16-bit mono noise.
fill_card() {
    local sample=$card/sample.wav n c
    [[ -f "$sample" ]] || sox -R -n -r 44100 -b 16 -c 1 "$sample" synth 1 whitenoise vol 0.5
    for n in $(seq 99); do
        for c in 1 2 3 4 5 6 7 8; do
            mkdir -p "$1/Bank $n/$c"
            cp "$sample" "$1/Bank $n/$c/s$c.wav"
        done
        printf 'Kit%s' "$n" >"$1/Bank $n/info.txt"
    done
}

# listed DIR: one listing, checked to hold every bank.
listed() {
    local banks
    banks=$("$tolva" card ls "$1" | grep -c 'samples')
    [[ $banks == 99 ]] || { echo "the listing found $banks banks, not 99" >&2; exit 1; }
}

median_listing() {
    listed "$1"
    local times=() r
    for ((r = 0; r < runs; r++)); do
        times+=("$(seconds listed "$1")")
    done
    printf '%s\n' "${times[@]}" | median
}

fill_card "$card/folder"

truncate -s 256M "$card/card.img"
mkfs.exfat "$card/card.img" >/dev/null
loop=$(losetup --find --show "$card/card.img")
mkdir "$card/mnt"
mount_exfat
fill_card "$card/mnt"
unmount
mount_exfat

echo "tolva card ls of 99 banks x 8 samples on $(nproc) cores:"
printf '  %-28s %.3f s\n' "exFAT, first after mounting" "$(seconds listed "$card/mnt")"
printf '  %-28s %.3f s (median of %d)\n' "exFAT, page cache warm" "$(median_listing "$card/mnt")" "$runs"
printf '  %-28s %.3f s (median of %d)\n' "$(df --output=fstype "$card/folder" | tail -1), page cache warm" \
    "$(median_listing "$card/folder")" "$runs"
