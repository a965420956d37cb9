#!/usr/bin/env bash
# Installs the Debian 12 packages that building, running and testing need.
# Safe to run again: apt-get skips what is already there.
set -euo pipefail

packages=(
    # build
    cmake ninja-build g++ pkg-config ccache juce-modules-source
    # applies our patches of JUCE modules (cmake/patches)
    patch
    libasound2-dev libfreetype-dev libfontconfig1-dev
    libx11-dev libxrandr-dev libxinerama-dev libxcursor-dev libxext-dev libxcomposite-dev
    libflac-dev libvorbis-dev libogg-dev libpng-dev libjpeg-dev zlib1g-dev
    # every input file is read through libsndfile; the high-quality resampler
    libsndfile1-dev libsoxr-dev
    # the onset detection function of slicing, and the FFT library that it calls
    libaubio-dev libfftw3-dev
    # the embedded typeface
    fonts-lato
    # the Debian package's dependencies, from dpkg-shlibdeps
    dpkg-dev
)

if [[ "${1:-}" == "--with-tests" ]]; then
    packages+=(
        libgtest-dev
        # a display, a window manager as desktops have one, a window manager's
        # view of it, screenshots and input
        xvfb xauth openbox x11-utils xdotool imagemagick
        # audio fixtures and a sound device without hardware
        lame sox alsa-utils pulseaudio pulseaudio-utils libasound2-plugins
        # peak memory figures of the export benchmark
        time
        # the threads of an application that hangs in a window test
        gdb
        # checks of tolva's JSON and of the package: lintian, its desktop entry
        # and the types it opens, its man pages and changelog
        python3 lintian desktop-file-utils shared-mime-info groff-base
        # the compiler of the tests and the package, and the load fuzzer; LLVM's
        # linker, which links the tests in a sixth of the time GNU ld takes
        clang libclang-rt-14-dev libfuzzer-14-dev lld
        # clang's sanitizers name the frames of their reports with llvm-symbolizer:
        # the leak suppressions match those names
        llvm
        # the card file systems the export is tested on: exFAT images served by FUSE
        exfatprogs exfat-fuse
        # the real drum kits that slicing by onsets is tested on
        hydrogen-drumkits
    )
fi

sudo_if_needed=()
if [[ "$(id -u)" -ne 0 ]]; then
    sudo_if_needed=(sudo)
fi

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if (( ${#missing[@]} > 0 )); then
    export DEBIAN_FRONTEND=noninteractive
    "${sudo_if_needed[@]}" apt-get update -qq
    "${sudo_if_needed[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
