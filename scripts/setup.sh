#!/bin/sh
# Installs what is missing (Debian 12 packages) and builds the program and
# its tests into build/ (or $VT_BUILD_DIR). Extra CMake options: $VT_CMAKE_ARGS.
set -eu
cd "$(dirname "$0")/.."

PACKAGES="g++ cmake make pkg-config python3 libwxgtk3.2-dev libgtk-3-dev libcanberra-dev nlohmann-json3-dev libgtest-dev \
yt-dlp ffmpeg xvfb xauth xdotool python3-xlib pulseaudio pulseaudio-utils sox \
python3-pyatspi at-spi2-core dbus libatk-adaptor fonts-dejavu-core ${VT_EXTRA_PACKAGES:-}"

missing=""
for p in $PACKAGES; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing="$missing $p"
    fi
done
if [ -n "$missing" ]; then
    sudo=""
    [ "$(id -u)" -eq 0 ] || sudo="sudo"
    echo "Installing:$missing"
    $sudo apt-get update -qq
    # shellcheck disable=SC2086
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends $missing
fi

build_dir=${VT_BUILD_DIR:-build}
# shellcheck disable=SC2086
cmake -S . -B "$build_dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo ${VT_CMAKE_ARGS:-}
cmake --build "$build_dir" -j "$(nproc)"
