# Shell functions that the benchmark scripts share. Source it from a script
# that runs in the repository's top folder.

bench_build=build/bench
bench_data=$bench_build/data

# launcher_option: the CMake option that puts ccache before the compiler, when
# there is one; builds of several folders then share what it has compiled.
launcher_option() {
    command -v ccache >/dev/null && echo -DCMAKE_CXX_COMPILER_LAUNCHER=ccache || true
}

# build_bench TARGET...: installs what the benchmarks need and builds the
# targets in a release build of their own.
build_bench() {
    scripts/install-deps.sh --with-tests
    cmake -S . -B "$bench_build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTOLVA_BUILD_BENCH=ON $(launcher_option) >/dev/null
    flock /tmp/tolva-build.lock cmake --build "$bench_build" --target "$@" -j2 >/dev/null
}

# build_tolva SOURCE BUILD: tolva in a release build of its own, through the
# build lock that every build on the machine takes.
build_tolva() {
    cmake -S "$1" -B "$2" -G Ninja -DCMAKE_BUILD_TYPE=Release $(launcher_option) >/dev/null
    flock /tmp/tolva-build.lock cmake --build "$2" --target tolva -j2 >/dev/null
}

# build_tolva_at REVISION SOURCE BUILD: tolva as REVISION had it, its files
# copied into SOURCE and built in BUILD. SOURCE is copied anew only when it
# holds another revision: fresh copies would make every file build again.
build_tolva_at() {
    local commit
    commit=$(git rev-parse "$1^{commit}")
    if [[ "$(cat "$2/.revision" 2>/dev/null)" != "$commit" ]]; then
        rm -rf "$2" && mkdir -p "$2"
        git archive "$commit" | tar -x -C "$2"
        echo "$commit" >"$2/.revision"
    fi
    build_tolva "$2" "$3"
}

# make_input FILE SECONDS SEED [BITS]: 96 kHz stereo, a tone on the left and
# noise on the right, a different tone for each seed; made once.
make_input() {
    mkdir -p "$(dirname "$1")"
    [[ -f "$1" ]] || sox -R -r 96000 -n -b "${4:-24}" -c 2 "$1" synth "$2" sine $((110 * $3)) pinknoise vol 0.5
}

# make_bank_inputs: the whole bank that every benchmark converts, eight
# 60-second 96 kHz 24-bit stereo files; sets BANK_INPUTS.
make_bank_inputs() {
    BANK_INPUTS=()
    local i
    for i in 1 2 3 4 5 6 7 8; do
        make_input "$bench_data/in/slot$i.wav" 60 "$i"
        BANK_INPUTS+=("$bench_data/in/slot$i.wav")
    done
}

# sox_bank OUT_DIR: sox doing the eight conversions of the bank, one after another.
sox_bank() {
    mkdir -p "$1"
    local f
    for f in "${BANK_INPUTS[@]}"; do
        sox "$f" -b 16 -r 44100 "$1/$(basename "$f")" remix 1
    done
}

# seconds COMMAND...: wall time of one run. What earlier runs wrote is on the
# disk first, so that no run pays for another's writing.
seconds() {
    local start end
    sync
    start=$(date +%s.%N)
    "$@"
    end=$(date +%s.%N)
    awk -v s="$start" -v e="$end" 'BEGIN { print e - s }'
}

median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

# peak_kib COMMAND...: largest resident set of the command and its children
peak_kib() {
    /usr/bin/time -v "$@" 2>&1 >/dev/null | awk -F: '/Maximum resident set size/ { gsub(/ /, "", $2); print $2 }'
}

# make_drum_loop FILE: unless it is there, a 60-second 96 kHz 24-bit stereo
# loop of kicks, snares and hats at 120 BPM, an eighth apart, with accents.
make_drum_loop() {
    [[ -f "$1" ]] && return 0
    local parts
    parts=$(mktemp -d)
    sox -R -r 96000 -n -b 24 -c 2 "$parts/kick.wav" synth 0.25 sine 150-50 fade q 0 0.25 0.2 vol 0.9
    sox -R -r 96000 -n -b 24 -c 2 "$parts/snare.wav" synth 0.25 whitenoise fade q 0 0.25 0.2 vol 0.5
    sox -R -r 96000 -n -b 24 -c 2 "$parts/hat.wav" synth 0.25 whitenoise highpass 6000 fade q 0 0.25 0.22 vol 0.2
    sox "$parts/kick.wav" "$parts/hat.wav" "$parts/snare.wav" "$parts/hat.wav" "$parts/bar.wav"
    sox "$parts/bar.wav" "$1" repeat 59
    rm -rf "$parts"
}
