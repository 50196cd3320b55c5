#!/bin/sh
# Sets everything up, builds, and starts the program from its ready-to-run
# tree: build/stage/programm/vintaro-downloader (settings, "downloads" and
# "ffmpeg_bin" belong in build/stage/).
set -eu
cd "$(dirname "$0")/.."
scripts/setup.sh run
exec "${VT_BUILD_DIR:-build}/stage/programm/vintaro-downloader"
