#!/bin/sh
# Sets everything up, builds, and runs the benchmarks on a virtual display
# (about five minutes; sections as arguments, e.g. "local", run only those).
# Not part of the test command.
set -eu
cd "$(dirname "$0")/.."
scripts/setup.sh test
exec xvfb-run -a -s "-screen 0 1600x1200x24 -noreset" /usr/bin/python3 bench/run_bench.py "${VT_BUILD_DIR:-build}" "$@"
