# Shell functions that the window's benchmarks share: source it after
# tests/scripts/xvfb-app.sh, with APP_PID the running application.

open_title="Select a Wave/AIF/MP3 file to play..."
slot1_open=(237 137)

# load_from_folder FOLDER COUNT: chooses the first COUNT files of the folder in
# slot 1's open dialog; they fill slot 1 and the slots after it.
load_from_folder() {
    open_dialog "${slot1_open[@]}" "$open_title"
    choose_files_in_dialog "$open_title" "$1/" 1 "$2"
}

# cpu_ticks: the application's user and system time, in clock ticks. The
# process name in /proc/PID/stat may hold spaces: the fields are counted after
# its closing parenthesis, where utime and stime are the 12th and 13th.
cpu_ticks() {
    sed 's/.*) //' "/proc/$APP_PID/stat" | awk '{ print $12 + $13 }'
}

# cpu_ns: the same time as the scheduler counts it, in nanoseconds, a second
# reading to check the first against. /proc/PID/schedstat holds the main
# thread alone: every thread's is added up.
cpu_ns() {
    cat /proc/"$APP_PID"/task/*/schedstat | awk '{ ns += $1 } END { print ns }'
}

# cpu_percent_over SECONDS: the application's CPU use over that time, in % of
# one core, from the ticks and, in brackets, from the scheduler's count.
cpu_percent_over() {
    local ticks_per_second ticks_before ns_before ticks_after ns_after
    ticks_per_second=$(getconf CLK_TCK)
    ticks_before=$(cpu_ticks) ns_before=$(cpu_ns)
    sleep "$1"
    ticks_after=$(cpu_ticks) ns_after=$(cpu_ns)
    awk -v b="$ticks_before" -v a="$ticks_after" -v t="$ticks_per_second" -v s="$1" \
        -v nb="$ns_before" -v na="$ns_after" \
        'BEGIN { printf "%.2f (%.2f)", (a - b) / t / s * 100, (na - nb) / 1e9 / s * 100 }'
}

# threads: how many threads the application runs, and their names.
threads() {
    echo "$(ls "/proc/$APP_PID/task" | wc -l) threads ($(cat /proc/"$APP_PID"/task/*/comm | tr '\n' ' ' | sed 's/ $//'))"
}

resident_mib() {
    awk '/^VmRSS:/ { printf "%.1f", $2 / 1024 }' "/proc/$APP_PID/status"
}

# wakes_by_thread: for each thread, how often it has been switched to so far
# (voluntary and involuntary context switches) and its id and name
# ("ID:NAME", spaces as _), a line each.
wakes_by_thread() {
    local task
    for task in /proc/"$APP_PID"/task/*; do
        echo "$(awk '/ctxt_switches/ { n += $2 } END { print n }' "$task/status") ${task##*/}:$(tr ' ' _ <"$task/comm")"
    done
}

# wait_until_settled SECONDS: until the application uses under 5 % of a core
# over two seconds, as once every waveform is built.
wait_until_settled() {
    local deadline=$((SECONDS + $1)) before
    while ((SECONDS < deadline)); do
        before=$(cpu_ticks)
        sleep 2
        (( ($(cpu_ticks) - before) * 100 < 10 * $(getconf CLK_TCK) )) && return 0
    done
    fail "the application did not settle within $1 s"
}

# repaint_times_until PATTERN LOG TIMES: how long the window takes to draw a
# patch that another window uncovers, into TIMES again and again until a line
# of the benchmark log LOG matches PATTERN (600 s at most).
repaint_times_until() {
    local origin deadline=$((SECONDS + 600))
    read -r -a origin <<<"$(window_origin "$WINDOW_ID")"
    : >"$3"
    until grep -q "$1" "$2"; do
        ((SECONDS < deadline)) || fail "no '$1' in the benchmark log after 600 s"
        "$X11_WM" repaint-time $((origin[0] + 263)) $((origin[1] + MENU_BAR_HEIGHT + 300)) 40 40 >>"$3"
        sleep 0.2
    done
}

# repaint_summary TIMES: the median and longest of the repaint times.
repaint_summary() {
    sort -g "$1" | awk '{ v[NR] = $1 } END { printf "median %.1f ms, longest %.1f ms (%d times)", v[int((NR + 1) / 2)], v[NR], NR }'
}

# edit_view_of APP FILE WORK_DIR: starts APP with FILE in slot 1 and
# a benchmark log in WORK_DIR (its path in BENCHMARK_LOG), waits until the
# file's waveform is whole and opens its edit view (EDIT_ID).
edit_view_of() {
    BENCHMARK_LOG="$3/benchmark.log"
    rm -f "$BENCHMARK_LOG"
    TOLVA_BENCHMARK_LOG="$BENCHMARK_LOG" start_app "$1" "$3/app.log" "$2"
    trap 'kill -9 "$APP_PID" 2>/dev/null || true' EXIT
    wait_for_window 60

    local deadline=$((SECONDS + 120))
    until grep -q " waveform complete$" "$BENCHMARK_LOG" 2>/dev/null; do
        ((SECONDS < deadline)) || fail "the waveform of $(basename "$2") did not complete"
        sleep 0.2
    done

    open_edit_view
}
