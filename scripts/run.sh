#!/bin/sh
# Sets everything up, builds, places the program's entry in the user's
# application menu (scripts/install-desktop-entry.sh) and starts the program
# from its ready-to-run tree: build/stage/programm/vintaro-downloader
# (settings, "downloads" and "ffmpeg_bin" belong in build/stage/).
set -eu
cd "$(dirname "$0")/.."
scripts/setup.sh run
build_dir=${VT_BUILD_DIR:-build}
# The program starts without the entry too: a failure to place it is told,
# not fatal.
scripts/install-desktop-entry.sh "$build_dir" || echo "WARNING: no menu entry placed" >&2
exec "$build_dir/stage/programm/vintaro-downloader"
