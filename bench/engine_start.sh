#!/bin/sh
# How fast each kind of engine build starts: Debian's package, the release's
# platform-independent zip (run by python3 through zipimport, which writes no
# bytecode) and a stand-in for the standalone build (yt-dlp_linux): the same
# zip's package unpacked and compiled to bytecode once, run by the system's
# python3, as the standalone build runs its bundled, compiled modules. The
# real standalone build also unpacks its bundle at each start, which this
# stand-in does not; no standalone build is on this machine.
#   bench/engine_start.sh ZIP_ENGINE [RUNS]
# Checks first that each answers --version. Prints the median wall time of `--version` and of a probe of a loopback
# address where nothing listens (`-J`, which loads the extractors and the
# network code), and each as a ratio to Debian's package.
set -eu
zip=$1 runs=${2:-15}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/standalone"
# Debian's python3 for all three, as Debian's package has it.
py=/usr/bin/python3
"$py" -c 'import sys, zipfile; zipfile.ZipFile(sys.argv[1]).extractall(sys.argv[2])' "$zip" "$work/standalone"
"$py" -m compileall -q "$work/standalone" >/dev/null
cat >"$work/yt-dlp_standalone" <<EOS
#!/bin/sh
exec $py "$work/standalone/__main__.py" "\$@"
EOS
chmod 755 "$work/yt-dlp_standalone"

median() {  # COMMAND...: the median of $runs wall times, in seconds
    i=0
    while [ $i -lt "$runs" ]; do
        python3 - "$@" <<'EOP'
import subprocess, sys, time
t = time.perf_counter()
subprocess.run(sys.argv[1:], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
print("%.4f" % (time.perf_counter() - t))
EOP
        i=$((i + 1))
    done | sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'
}

for engine in /usr/bin/yt-dlp "$py $zip" "$work/yt-dlp_standalone"; do
    # shellcheck disable=SC2086
    $engine --version >/dev/null || { echo "$engine does not answer --version" >&2; exit 1; }
done

for what in version probe; do
    if [ $what = version ]; then args="--version"; else args="-J --ignore-config http://127.0.0.1:9/x"; fi
    # shellcheck disable=SC2086
    debian=$(median /usr/bin/yt-dlp $args)
    # shellcheck disable=SC2086
    zipped=$(median "$py" "$zip" $args)
    # shellcheck disable=SC2086
    standalone=$(median "$work/yt-dlp_standalone" $args)
    awk -v w="$what" -v d="$debian" -v z="$zipped" -v s="$standalone" 'BEGIN {
        printf "%-8s Debian %.3f s   zip %.3f s (%.2fx)   standalone stand-in %.3f s (%.2fx)\n", w, d, z, z / d, s, s / d }'
done
