#!/bin/sh
# Builds the settings-reader fuzz target with clang's libFuzzer (plus ASan and
# UBSan) and runs it for a bounded time: run_fuzz.sh BUILD_DIR [SECONDS].
set -eu
here=$(cd "$(dirname "$0")" && pwd)
src=$(cd "$here/../.." && pwd)
out=$1 seconds=${2:-60}
mkdir -p "$out/corpus"
# The layers' include roots as the CMake build makes them: the settings code
# sees base/ and settings/; jobs/ only for the choice tables of the harness.
for layer in base settings jobs; do
    mkdir -p "$out/layers/$layer"
    ln -sfn "$src/$layer" "$out/layers/$layer/$layer"
done
clang++ -std=c++20 -g -O1 -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
    -I"$out/layers/base" -I"$out/layers/settings" -I"$out/layers/jobs" \
    "$src/base/utf8.cpp" "$src/base/text.cpp" "$src/base/files.cpp" "$src/base/files_posix.cpp" \
    "$src/settings/ini.cpp" "$src/settings/config.cpp" "$here/fuzz_settings.cpp" \
    -o "$out/fuzz_settings"
cp "$here"/corpus/* "$out/corpus/"
# A run that finds nothing exits 0; a crash, hang (-timeout) or abort fails.
status=0
"$out/fuzz_settings" -max_total_time="$seconds" -timeout=5 -rss_limit_mb=2048 -print_final_stats=1 \
    "$out/corpus" >"$out/fuzz.log" 2>&1 || status=$?
grep -E "^(Done|stat::|==|SUMMARY|.*ERROR)" "$out/fuzz.log" | tail -n 12
if [ "$status" -ne 0 ]; then
    tail -n 40 "$out/fuzz.log"
    echo "settings fuzzing failed (status $status)"
fi
exit "$status"
