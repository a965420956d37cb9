#!/usr/bin/env bash
# Times the README's test command on a fresh Debian 12: a minimal system made
# by debootstrap in a folder, the repository's committed state cloned into it,
# and .ci/run started there as CI starts it, apt included. Prints the time of
# each phase (the lines the test command prints) and the whole.
# Usage (as root): bench/fresh-machine.sh [FOLDER]   (default /tmp/tolva-fresh;
# run it when no build is busy)
set -euo pipefail
cd "$(dirname "$0")/.."

root=${1:-/tmp/tolva-fresh}
mirror=http://deb.debian.org/debian

command -v debootstrap >/dev/null || apt-get install -y -qq debootstrap >/dev/null

# A busy mount (a FUSE card image the tests are still letting go of) is
# detached lazily.
unmount_all() {
    local point
    for point in proc sys dev; do
        umount -R "$root/$point" 2>/dev/null || umount -R -l "$root/$point" 2>/dev/null || true
    done
}
trap unmount_all EXIT

# The folder is deleted only once nothing is mounted in it: a bound /dev
# would take the machine's own device files with it.
unmount_all
if grep -q " $root/" /proc/mounts; then
    echo "something is still mounted in $root; not deleting it" >&2
    exit 1
fi
rm -rf --one-file-system "$root"
debootstrap --variant=minbase bookworm "$root" "$mirror" >/dev/null
cp /etc/resolv.conf "$root/etc/"
# The same archives as this machine's, updates and security included.
if [[ -f /etc/apt/sources.list.d/debian.sources ]]; then
    cp /etc/apt/sources.list.d/debian.sources "$root/etc/apt/sources.list.d/"
    rm -f "$root/etc/apt/sources.list"
fi
# Services that packages would start belong to the machine, not to the chroot.
printf '#!/bin/sh\nexit 101\n' >"$root/usr/sbin/policy-rc.d"
chmod +x "$root/usr/sbin/policy-rc.d"
git clone -q . "$root/work"

mount -t proc proc "$root/proc"
for point in sys dev; do
    mount --rbind "/$point" "$root/$point"
    mount --make-rslave "$root/$point"
done

start=$SECONDS
status=0
chroot "$root" env -i PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin HOME=/root CI=true \
    bash -c 'cd /work && bash .ci/run' >"$root/ci.log" 2>&1 || status=$?

grep -E '^== |tests passed|tests failed' "$root/ci.log"
echo "whole: $(date -u -d "@$((SECONDS - start))" +%M:%S) (exit status $status; the log is $root/ci.log)"
