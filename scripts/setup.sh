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
# libcanberra, nlohmann-json, libcurl and OpenSSL's libcrypto (fetching the engine), the engine, FFmpeg,
# FFmpeg's libraries for the file checker (libavformat-dev), wxWidgets' translations, and
# python3-secretstorage, through which Debian's engine reads the cookies of Chrome, Chromium, Brave, Edge,
# Opera and Vivaldi from GNOME's keyring (without it the engine cannot decrypt them).
RUN_PACKAGES="g++ cmake make pkg-config python3 libwxgtk3.2-dev libgtk-3-dev libcanberra-dev nlohmann-json3-dev \
libcurl4-openssl-dev libssl-dev libavformat-dev libavcodec-dev libavutil-dev \
yt-dlp ffmpeg wx3.2-i18n python3-secretstorage"
# On top of those, for the tests and the benchmarks only.
TEST_PACKAGES="libgtest-dev xvfb xauth xdotool python3-xlib pulseaudio pulseaudio-utils sox \
python3-pyatspi at-spi2-core dbus libatk-adaptor orca fonts-dejavu-core openssl gnupg openbox x11-utils \
desktop-file-utils python3-gi gir1.2-gtk-3.0"

case "${1:-}" in
    run) packages=$RUN_PACKAGES tests=OFF ;;
    test) packages="$RUN_PACKAGES $TEST_PACKAGES" tests=ON ;;
    *) echo "usage: $0 run|test" >&2; exit 2 ;;
esac

# shellcheck disable=SC2086
scripts/install_packages.sh $packages ${VT_EXTRA_PACKAGES:-}

# The engine from Debian's backports: the release's yt-dlp (2023.03.04) no
# longer understands the sites the program is for (see README). Only yt-dlp
# comes from there. Where backports cannot be reached, the release's engine
# stays, with one warning line.
backports_engine() {
    # shellcheck disable=SC1091
    codename=$(. /etc/os-release && echo "${VERSION_CODENAME:-}")
    [ "$codename" = bookworm ] || return 0
    suite=$codename-backports
    # Already there (a version "...~bpo12+1").
    dpkg-query -W -f='${Version}' yt-dlp 2>/dev/null | grep -q '~bpo' && return 0
    sudo=""
    [ "$(id -u)" -eq 0 ] || sudo="sudo"
    keeping="keeping yt-dlp $(dpkg-query -W -f='${Version}' yt-dlp 2>/dev/null)"
    list=/etc/apt/sources.list.d/vt-backports.sources
    if ! apt-cache policy 2>/dev/null | grep -q " $suite/"; then
        # The suite on the mirror that apt already uses for the release
        # (deb822 files and the one-line format alike), signed as that is.
        entry=$(python3 - "$list" "$codename" "$suite" <<'PY'
import glob, re, sys
own, release, suite = sys.argv[1:]
found = None
for path in sorted(glob.glob("/etc/apt/sources.list.d/*.sources")):
    if path == own:
        continue
    for stanza in re.split(r"\n\s*\n", open(path).read()):
        f = dict(re.findall(r"^([A-Za-z-]+):[ \t]*(.*)$", stanza, re.M))
        if ("deb" in f.get("Types", "").split() and f.get("Enabled", "yes") != "no"
                and release in f.get("Suites", "").split() and f.get("URIs")):
            found = found or (f["URIs"].split()[0], f.get("Signed-By", ""))
for path in ["/etc/apt/sources.list"] + sorted(glob.glob("/etc/apt/sources.list.d/*.list")):
    try:
        lines = open(path).read().splitlines()
    except OSError:
        continue
    for line in lines:
        m = re.match(r"\s*deb\s+(\[([^]]*)\]\s+)?(\S+)\s+(\S+)", line)
        if m and m[4] == release:
            key = re.search(r"signed-by=(\S+)", m[2] or "")
            found = found or (m[3], key[1] if key else "")
if found:
    print(f"Types: deb\nURIs: {found[0]}\nSuites: {suite}\nComponents: main")
    if found[1]:
        print(f"Signed-By: {found[1]}")
PY
        ) || entry=""
        if [ -z "$entry" ]; then
            echo "WARNING: no Debian mirror in apt's sources; $keeping" >&2
            return 0
        fi
        tmp=$(mktemp)
        echo "$entry" >"$tmp"
        if ! $sudo install -m 644 "$tmp" "$list"; then
            rm -f "$tmp"
            echo "WARNING: $list could not be written; $keeping" >&2
            return 0
        fi
        rm -f "$tmp"
        if ! $sudo apt-get update -qq >/dev/null 2>&1 || ! apt-cache policy 2>/dev/null | grep -q " $suite/"; then
            # Without the entry, so that later installs are not held up by it.
            $sudo rm -f "$list" || true
            $sudo apt-get update -qq >/dev/null 2>&1 || true
            echo "WARNING: $suite cannot be reached; $keeping" >&2
            return 0
        fi
    fi
    echo "Installing yt-dlp from $suite" >&2
    if ! DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends -t "$suite" yt-dlp \
            >/dev/null 2>&1; then
        echo "WARNING: yt-dlp from $suite could not be installed; $keeping" >&2
    fi
}
backports_engine

build_dir=${VT_BUILD_DIR:-build}
# shellcheck disable=SC2086
cmake -S . -B "$build_dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVT_BUILD_TESTS=$tests ${VT_CMAKE_ARGS:-}
cmake --build "$build_dir" -j "$(nproc)"
