#!/bin/sh
# Builds the fuzz targets with clang's libFuzzer (plus ASan and UBSan) and runs
# each for a bounded time: run_fuzz.sh BUILD_DIR [SECONDS]. The targets: the
# settings reader, and the reader and check of the release's OpenPGP
# signature (with OpenSSL's libcrypto, libssl-dev).
set -eu
here=$(cd "$(dirname "$0")" && pwd)
src=$(cd "$here/../.." && pwd)
out=$1 seconds=${2:-60}
# The layers' include roots as the CMake build makes them: the settings code
# sees base/ and settings/; jobs/ only for the choice tables of the harness
# and the pinned key; engine/net/ for the signature check.
for layer in base settings jobs; do
    mkdir -p "$out/layers/$layer"
    ln -sfn "$src/$layer" "$out/layers/$layer/$layer"
done
mkdir -p "$out/layers/engine_net/engine"
ln -sfn "$src/engine/net" "$out/layers/engine_net/engine/net"
flags="-std=c++20 -g -O1 -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined"
# shellcheck disable=SC2086
clang++ $flags -I"$out/layers/base" -I"$out/layers/settings" -I"$out/layers/jobs" \
    "$src/base/utf8.cpp" "$src/base/text.cpp" "$src/base/files.cpp" "$src/base/files_posix.cpp" \
    "$src/settings/ini.cpp" "$src/settings/config.cpp" "$here/fuzz_settings.cpp" \
    -o "$out/fuzz_settings"
# shellcheck disable=SC2086
clang++ $flags -I"$out/layers/engine_net" -I"$out/layers/jobs" \
    "$src/engine/net/openpgp.cpp" "$src/engine/net/openpgp_openssl.cpp" "$here/fuzz_openpgp.cpp" -lcrypto \
    -o "$out/fuzz_openpgp"

# A run that finds nothing exits 0; a crash, hang (-timeout) or abort fails.
status=0
run() {  # NAME SEED_FOLDER
    mkdir -p "$out/corpus-$1"
    cp "$2"/* "$out/corpus-$1/"
    s=0
    "$out/fuzz_$1" -max_total_time="$seconds" -timeout=5 -rss_limit_mb=2048 -print_final_stats=1 \
        "$out/corpus-$1" >"$out/fuzz-$1.log" 2>&1 || s=$?
    echo "--- $1"
    grep -E "^(Done|stat::|==|SUMMARY|.*ERROR)" "$out/fuzz-$1.log" | tail -n 12
    if [ "$s" -ne 0 ]; then
        tail -n 40 "$out/fuzz-$1.log"
        echo "$1 fuzzing failed (status $s)"
        status=$s
    fi
}
run settings "$here/corpus"
run openpgp "$here/corpus_openpgp"
exit "$status"
