#!/bin/sh
# The completion sound really sounds: a private PulseAudio server with a null
# sink, its monitor recorded while the window finishes a run, and the
# recording measured. usage: sound_on_sink.sh GUI_TEST_BINARY
set -eu
gui=$1
dir=$(mktemp -d)
export XDG_RUNTIME_DIR="$dir/run" PULSE_SERVER="unix:$dir/run/pulse/native"
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
cleanup() {
    pactl exit 2>/dev/null || true
    [ -n "${rec:-}" ] && kill "$rec" 2>/dev/null || true
    rm -rf "$dir"
}
trap cleanup EXIT
pulseaudio --daemonize=yes --exit-idle-time=-1 -n --log-target=file:"$dir/pulse.log" \
    --load="module-null-sink sink_name=vtsink" --load="module-native-protocol-unix" 2>/dev/null
i=0
until pactl info >/dev/null 2>&1; do
    i=$((i + 1)); [ $i -lt 100 ] || { echo "PulseAudio did not start"; cat "$dir/pulse.log"; exit 1; }
    sleep 0.05
done
pactl set-default-sink vtsink
parec -d vtsink.monitor --file-format=wav "$dir/rec.wav" &
rec=$!
# The recording must run before the window plays anything.
i=0
until [ -n "$(pactl list short source-outputs 2>/dev/null)" ]; do
    i=$((i + 1)); [ $i -lt 100 ] || { echo "the recording did not start"; exit 1; }
    sleep 0.05
done
VT_SOUND_SINK_TEST=1 "$gui" --gtest_filter='SoundSink*'
sleep 0.3
kill "$rec"; wait "$rec" 2>/dev/null || true; rec=""
peak=$(sox "$dir/rec.wav" -n stat 2>&1 | awk '/Maximum amplitude/ { print $3 }')
echo "peak amplitude on the sink: $peak"
if awk -v p="$peak" 'BEGIN { exit !(p > 0.05) }'; then
    echo "1 passed, 0 failed"
else
    echo "0 passed, 1 failed: silence on the sink"
    exit 1
fi
