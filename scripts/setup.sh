#!/bin/sh
# Installs what is missing (Debian 12 packages) and builds the program and
# its tests into build/ (or $VT_BUILD_DIR). Extra CMake options: $VT_CMAKE_ARGS.
set -eu
cd "$(dirname "$0")/.."

PACKAGES="g++ cmake make pkg-config python3 libwxgtk3.2-dev libgtk-3-dev libcanberra-dev nlohmann-json3-dev libgtest-dev \
yt-dlp ffmpeg xvfb xauth xdotool python3-xlib pulseaudio pulseaudio-utils sox \
python3-pyatspi at-spi2-core dbus libatk-adaptor orca fonts-dejavu-core ${VT_EXTRA_PACKAGES:-}"

# shellcheck disable=SC2086
scripts/install_packages.sh $PACKAGES

build_dir=${VT_BUILD_DIR:-build}
# shellcheck disable=SC2086
cmake -S . -B "$build_dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo ${VT_CMAKE_ARGS:-}
cmake --build "$build_dir" -j "$(nproc)"
