#!/bin/sh
# Installs what is missing (Debian 12 packages) and builds into build/ (or
# $VT_BUILD_DIR). Extra CMake options: $VT_CMAKE_ARGS.
#
#   setup.sh run    what building and running the program needs; the tests
#                   are not built
#   setup.sh test   that, and the tools the tests use (virtual display,
#                   input, sound server, screen reader, GoogleTest); the
#                   tests are built
set -eu
cd "$(dirname "$0")/.."

# Building and running: compiler, CMake, wxWidgets and GTK headers,
# libcanberra, nlohmann-json, the engine, FFmpeg, wxWidgets' translations.
RUN_PACKAGES="g++ cmake make pkg-config python3 libwxgtk3.2-dev libgtk-3-dev libcanberra-dev nlohmann-json3-dev \
yt-dlp ffmpeg wx3.2-i18n"
# On top of those, for the tests and the benchmarks only.
TEST_PACKAGES="libgtest-dev xvfb xauth xdotool python3-xlib pulseaudio pulseaudio-utils sox \
python3-pyatspi at-spi2-core dbus libatk-adaptor orca fonts-dejavu-core"

case "${1:-}" in
    run) packages=$RUN_PACKAGES tests=OFF ;;
    test) packages="$RUN_PACKAGES $TEST_PACKAGES" tests=ON ;;
    *) echo "usage: $0 run|test" >&2; exit 2 ;;
esac

# shellcheck disable=SC2086
scripts/install_packages.sh $packages ${VT_EXTRA_PACKAGES:-}

build_dir=${VT_BUILD_DIR:-build}
# shellcheck disable=SC2086
cmake -S . -B "$build_dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVT_BUILD_TESTS=$tests ${VT_CMAKE_ARGS:-}
cmake --build "$build_dir" -j "$(nproc)"
