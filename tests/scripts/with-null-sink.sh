#!/usr/bin/env bash
# with-null-sink.sh COMMAND [ARGS...]
#
# Runs COMMAND with a working ALSA "default" device on a machine that has no
# sound card and no display (CI runs headless, as root, without stdin).
# A private PulseAudio server is started as a plain user process with a single
# null sink; ALSA's default PCM/CTL is routed to it through the pulse plugin,
# so the app under test opens a real ALSA device and whatever it plays can be
# recorded back from the sink's monitor source and measured.
#
# Everything lives in one throw-away directory, so the user's own PulseAudio,
# ALSA and XDG state is never read from or written to, and nothing is left
# running afterwards. The exit status is COMMAND's.
#
# Exported to COMMAND:
#   PULSE_SERVER             unix socket of the private server
#   XDG_RUNTIME_DIR          the throw-away directory
#   ALSA_CONFIG_PATH         system alsa.conf followed by our override
#   TOLVA_NULL_SINK          sink name (tolva_null)
#   TOLVA_NULL_SINK_MONITOR  its monitor source, e.g. for
#                            parec -d "$TOLVA_NULL_SINK_MONITOR" \
#                              --format=float32le --rate="$TOLVA_NULL_SINK_RATE" \
#                              --channels=2 --raw out.raw
#   TOLVA_NULL_SINK_RATE     the sink's sample rate
#
# Optional knobs (environment):
#   TOLVA_NULL_SINK_RATE     sink rate, default 44100; match what the app opens
#                            so pulse does not resample
#   TOLVA_NULL_SINK_VERBOSE  =1 prints the server log on exit
#
# Needs: pulseaudio, pulseaudio-utils, libasound2-plugins (alsa-utils only for
# the aplay sanity check, which is skipped when aplay is absent).

set -u

if [ "$#" -eq 0 ]; then
    echo "usage: $0 COMMAND [ARGS...]" >&2
    exit 2
fi

for tool in pulseaudio pactl timeout; do
    if ! command -v "$tool" >/dev/null 2>&1; then
        echo "with-null-sink: '$tool' not found (install pulseaudio pulseaudio-utils coreutils)" >&2
        exit 127
    fi
done

sink_name=tolva_null
sink_rate=${TOLVA_NULL_SINK_RATE:-44100}
case "$sink_rate" in
    ''|*[!0-9]*) echo "with-null-sink: bad TOLVA_NULL_SINK_RATE '$sink_rate'" >&2; exit 2 ;;
esac

work_dir=$(mktemp -d "${TMPDIR:-/tmp}/tolva-null-sink.XXXXXX") || exit 1
pulse_pid=""
watchdog_pid=""
child_pid=""

# Both are only reached through traps.
# shellcheck disable=SC2317
stop_pid() {
    # Ask politely, then insist; never wait unbounded.
    local pid=$1 tries=$2
    [ -n "$pid" ] || return 0
    kill -0 "$pid" 2>/dev/null || { wait "$pid" 2>/dev/null; return 0; }
    kill -TERM "$pid" 2>/dev/null
    for _ in $(seq 1 "$tries"); do
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.1
    done
    kill -KILL "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
    return 0
}

# shellcheck disable=SC2317
cleanup() {
    trap - EXIT INT TERM HUP
    stop_pid "$child_pid" 50
    stop_pid "$watchdog_pid" 10
    stop_pid "$pulse_pid" 50
    if [ "${TOLVA_NULL_SINK_VERBOSE:-0}" = 1 ] && [ -f "$work_dir/pulse.log" ]; then
        echo "--- with-null-sink: pulseaudio log ---" >&2
        cat "$work_dir/pulse.log" >&2
    fi
    rm -rf "$work_dir"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
trap 'exit 129' HUP

fail() {
    echo "with-null-sink: $*" >&2
    if [ -f "$work_dir/pulse.log" ]; then
        echo "--- pulseaudio log ---" >&2
        tail -n 40 "$work_dir/pulse.log" >&2
    fi
    exit 1
}

mkdir -p "$work_dir/runtime/pulse" "$work_dir/state" "$work_dir/home" "$work_dir/config" \
    || fail "cannot create $work_dir"
chmod 700 "$work_dir" "$work_dir/runtime" "$work_dir/runtime/pulse"

socket="$work_dir/runtime/pulse/native"

# Daemon settings come from our own file only (PULSE_CONFIG), so a user's or
# the distro's daemon.conf cannot change rates, flat volumes or idle exit.
# Float at the sink and no flat volumes keep levels bit-comparable with what
# the client wrote; soxr-vhq only matters when the client rate differs.
cat >"$work_dir/daemon.conf" <<EOF
daemonize = no
fail = yes
system-instance = no
allow-module-loading = yes
use-pid-file = no
exit-idle-time = -1
enable-shm = no
enable-memfd = no
flat-volumes = no
default-sample-format = float32le
default-sample-rate = $sink_rate
alternate-sample-rate = $sink_rate
default-sample-channels = 2
default-channel-map = front-left,front-right
resample-method = soxr-vhq
avoid-resampling = no
realtime-scheduling = no
high-priority = no
EOF

# Clients (parec, pactl, the ALSA pulse plugin) must never autospawn a second
# server or pick up a different one from a user's client.conf.
cat >"$work_dir/client.conf" <<EOF
autospawn = no
enable-shm = no
enable-memfd = no
default-server = unix:$socket
EOF

# Only what the tests need: the socket and one sink. No module-stream-restore,
# so a stream's volume is never "remembered" below 100%.
# norewinds=1 matters for measuring: an idle null sink renders ~2 s ahead, and
# when a new stream arrives it rewinds that, which silently dropped up to 2 s
# of audio from a running monitor recording (the tone came back truncated and
# recorders got far less data than wall time). Without rewinds the monitor
# carries every sample, bit-exact.
cat >"$work_dir/default.pa" <<EOF
.fail
load-module module-native-protocol-unix socket=$socket auth-anonymous=1
load-module module-null-sink sink_name=$sink_name format=float32le rate=$sink_rate channels=2 channel_map=front-left,front-right norewinds=1 sink_properties=device.description=Tolva_null_sink
set-default-sink $sink_name
set-default-source $sink_name.monitor
EOF

# ALSA_CONFIG_PATH replaces the whole search list, so the system alsa.conf
# comes first (it pulls in /etc/alsa/conf.d, where libasound2-plugins defines
# the pulse plugin) and our override last, where "!default" wins.
cat >"$work_dir/asound.conf" <<EOF
pcm.!default {
    type pulse
    hint {
        show on
        description "Tolva null sink (PulseAudio)"
    }
}
ctl.!default {
    type pulse
}
EOF

alsa_conf=/usr/share/alsa/alsa.conf
[ -r "$alsa_conf" ] || fail "$alsa_conf not found (libasound2-data missing?)"

export XDG_RUNTIME_DIR="$work_dir/runtime"
export PULSE_RUNTIME_PATH="$work_dir/runtime/pulse"
export PULSE_STATE_PATH="$work_dir/state"
export PULSE_CONFIG="$work_dir/daemon.conf"
export PULSE_CLIENTCONFIG="$work_dir/client.conf"
export PULSE_SERVER="unix:$socket"
export ALSA_CONFIG_PATH="$alsa_conf:$work_dir/asound.conf"
unset PULSE_SINK PULSE_SOURCE

# The server's own HOME/XDG_CONFIG_HOME point into the work dir so the
# cookie and any state it writes stay there. Root gets a "not intended to be
# run as root" warning; it is harmless for a per-process, non-system server,
# so only errors reach the log unless TOLVA_NULL_SINK_VERBOSE=1.
log_level=error
[ "${TOLVA_NULL_SINK_VERBOSE:-0}" = 1 ] && log_level=info
HOME="$work_dir/home" XDG_CONFIG_HOME="$work_dir/config" DISPLAY='' \
    pulseaudio -n -F "$work_dir/default.pa" \
        --daemonize=no --system=no --use-pid-file=no \
        --exit-idle-time=-1 --disable-shm=yes \
        --log-target="file:$work_dir/pulse.log" --log-level="$log_level" \
        </dev/null >>"$work_dir/pulse.log" 2>&1 &
pulse_pid=$!

# A test runner that times out may SIGKILL this script, which skips the trap;
# without this the server (exit-idle-time=-1) would live on forever. The
# watchdog holds none of our output pipes, so callers capturing output are
# not kept waiting for it.
script_pid=$$
(
    trap '' INT HUP
    while kill -0 "$script_pid" 2>/dev/null; do sleep 1; done
    kill -TERM "$pulse_pid" 2>/dev/null
    sleep 1
    kill -KILL "$pulse_pid" 2>/dev/null
    rm -rf "$work_dir"
) </dev/null >/dev/null 2>&1 &
watchdog_pid=$!

ready=0
for _ in $(seq 1 50); do
    if ! kill -0 "$pulse_pid" 2>/dev/null; then
        fail "pulseaudio exited during start-up"
    fi
    if timeout 2 pactl info >/dev/null 2>&1; then
        ready=1
        break
    fi
    sleep 0.2
done
[ "$ready" = 1 ] || fail "pulseaudio did not answer within ~10 s"

# The null sink starts at 100%, but say so explicitly: measured levels in the
# tests are compared against what was played, so any gain here would be a bug.
timeout 5 pactl set-sink-volume "$sink_name" 100% || fail "cannot set sink volume"
timeout 5 pactl set-sink-mute "$sink_name" 0 || fail "cannot unmute sink"
timeout 5 pactl set-source-volume "$sink_name.monitor" 100% || fail "cannot set monitor volume"
timeout 5 pactl set-source-mute "$sink_name.monitor" 0 || fail "cannot unmute monitor"

# Catch a broken ALSA route here rather than as a confusing app failure.
if command -v aplay >/dev/null 2>&1; then
    if ! timeout 5 aplay -L 2>/dev/null | grep -q '^default$'; then
        fail "ALSA does not list a 'default' PCM with ALSA_CONFIG_PATH=$ALSA_CONFIG_PATH"
    fi
    if ! head -c 3528 /dev/zero | timeout 5 aplay -q -D default -t raw -f S16_LE -r 44100 -c 2 - 2>"$work_dir/aplay.err"; then
        cat "$work_dir/aplay.err" >&2
        fail "ALSA 'default' cannot play through pulse (libasound2-plugins missing?)"
    fi
fi

export TOLVA_NULL_SINK="$sink_name"
export TOLVA_NULL_SINK_MONITOR="$sink_name.monitor"
export TOLVA_NULL_SINK_RATE="$sink_rate"

# Not exec: the server must still be stopped once COMMAND is done. COMMAND
# runs in the background so a signal to this script is acted on at once
# (bash defers traps while a foreground child runs); it then gets SIGTERM,
# because background children of a non-interactive shell ignore SIGINT.
# Its stdin is passed on explicitly, as bash would give it /dev/null.
"$@" 0<&0 &
child_pid=$!
wait "$child_pid"
status=$?
child_pid=""
exit "$status"
