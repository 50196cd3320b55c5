#!/bin/sh
# Sets everything up, builds, and runs every test (window tests on a virtual
# display). Arguments go to ctest, e.g. "-L unit".
set -eu
cd "$(dirname "$0")/.."
scripts/setup.sh test
cd "${VT_BUILD_DIR:-build}"
exec xvfb-run -a -s "-screen 0 1600x1200x24 -noreset" ctest --output-on-failure "$@"
