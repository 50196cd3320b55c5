#!/bin/bash
# Builds the Windows program (vintaro-downloader.exe and its file checker
# vintaro-check.exe), the zip a Windows user
# downloads (build-win/Vintaro-Downloader-windows-x64.zip), the setup made
# from it (build-win/Vintaro-Downloader-Setup.exe, with Debian's nsis) and the tests on
# Debian 12 with mingw-w64, and runs the tests under wine. From nothing:
# installs the cross toolchain and wine, builds libpng and wxWidgets (static,
# wxMSW), LAME and FFmpeg (static ffmpeg.exe and ffprobe.exe for the zip,
# static libraries for the checker) from Debian's source packages and GoogleTest from /usr/src/googletest
# into a cache outside the clone (/var/cache/vintaro-downloader/win, or
# $VT_WIN_DEPS_DIR), each rebuilt only when its Debian version changes, then
# the project with cmake/mingw-w64.cmake.
#
#   scripts/build_windows.sh            # unit tests, then the window tests
#   scripts/build_windows.sh -L unit    # extra arguments go to ctest
#   scripts/build_windows.sh -N         # builds, lists the tests, runs none
#
# Beside the zip: build-win/Vintaro-Downloader-quellen.zip, the source
# packages of the FFmpeg and LAME in it, and the checker's source with how
# to link it with another FFmpeg.
# Build folder: build-win/ (or $VT_WIN_BUILD_DIR). Parallel jobs: the
# machine's cores (or $VT_WIN_JOBS). Runs as root or with sudo.
# Exit status 75 means the mirror serves no source packages (its deb-src
# indexes fail to load, or list no libpng or wxWidgets); any other non-zero
# status is a build, download or test failure.
set -euo pipefail
cd "$(dirname "$0")/.."
src_dir=$(pwd)
build_dir=$(realpath -m "${VT_WIN_BUILD_DIR:-build-win}")
# Resolved: wx-config names its real folders, and CMake finds libraries only
# below the prefix as given here (a deps folder shared through a link).
deps_dir=$(realpath -m "${VT_WIN_DEPS_DIR:-/var/cache/vintaro-downloader/win}")
prefix=$deps_dir/prefix
jobs=${VT_WIN_JOBS:-$(nproc)}
host=x86_64-w64-mingw32
started=$(date +%s)

say() { echo "--- $* ($(( $(date +%s) - started )) s)" >&2; }

sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
export DEBIAN_FRONTEND=noninteractive

# --- Toolchain, wine, X server -------------------------------------------
PACKAGES="g++-mingw-w64-x86-64-posix mingw-w64-x86-64-dev libz-mingw-w64-dev wine wine64 \
cmake make dpkg-dev python3 nlohmann-json3-dev googletest xvfb xauth wx3.2-i18n ffmpeg nsis openssl gnupg"
say "Packages"
# shellcheck disable=SC2086
scripts/install_packages.sh $PACKAGES

mkdir -p "$build_dir" "$deps_dir" "$prefix"

# --- Source packages (libpng, wxWidgets) ---------------------------------
# Debian ships neither for mingw; their source packages build as they are.
# apt needs deb-src entries for the archive the machine already uses.
ensure_deb_src() {
    if apt-get indextargets --format '$(CREATED_BY)' 2>/dev/null | grep -qx Sources; then return; fi
    local list=/etc/apt/sources.list.d/vt-deb-src.sources
    say "Adding deb-src entries ($list)"
    local tmp
    tmp=$(mktemp)
    # Every enabled "deb" entry of the machine, as "deb-src" (deb822 files
    # and the one-line format).
    python3 - "$list" >"$tmp" <<'PY'
import glob, re, sys
out = []
for path in sorted(glob.glob("/etc/apt/sources.list.d/*.sources")):
    if path == sys.argv[1]:
        continue
    for stanza in re.split(r"\n\s*\n", open(path).read()):
        fields = dict(re.findall(r"^([A-Za-z-]+):[ \t]*(.*)$", stanza, re.M))
        if "deb" in fields.get("Types", "").split() and fields.get("Enabled", "yes") != "no":
            out.append(re.sub(r"^Types:.*$", "Types: deb-src", stanza.strip(), flags=re.M))
for path in ["/etc/apt/sources.list"] + sorted(glob.glob("/etc/apt/sources.list.d/*.list")):
    try:
        lines = open(path).read().splitlines()
    except OSError:
        continue
    for line in lines:
        m = re.match(r"\s*deb\s+(\[[^]]*\]\s+)?(\S+)\s+(\S+)\s*(.*)", line)
        if m:
            out.append(f"Types: deb-src\nURIs: {m[2]}\nSuites: {m[3]}\nComponents: {m[4]}")
print("\n\n".join(out))
PY
    $sudo install -m 644 "$tmp" "$list"
    rm -f "$tmp"
    if ! $sudo apt-get update -qq >&2; then
        # Without the entries, so that later installs still work.
        $sudo rm -f "$list"
        $sudo apt-get update -qq >&2 || true
        echo "apt-get update with deb-src entries failed" >&2
        exit 75
    fi
}

fetch_source() {  # package -> prints the unpacked folder
    local pkg=$1
    local dir
    dir=$(find "$deps_dir/src" -maxdepth 1 -type d -name "$2" 2>/dev/null | head -n 1)
    if [ -z "$dir" ]; then
        ensure_deb_src
        mkdir -p "$deps_dir/src"
        # Newest version first; a mirror may lack the sources of some suites
        # (security updates), so older versions are tried too.
        local version fetched=""
        for version in $(apt-cache showsrc --only-source "$pkg" | sed -n 's/^Version: //p' |
                         sort -u -r -V); do
            if (cd "$deps_dir/src" &&
                apt-get source -qq -o APT::Sandbox::User=root "$pkg=$version" >/dev/null 2>&1); then
                fetched=$version
                break
            fi
            say "$pkg $version: not available, trying an older version"
        done
        # No version listed at all: the mirror serves no sources (status 75).
        # Versions listed but none could be fetched: a real failure.
        [ -n "$version" ] || { echo "no source package $pkg on this machine's mirror" >&2; exit 75; }
        [ -n "$fetched" ] || { echo "apt-get source $pkg failed" >&2; exit 1; }
        dir=$(find "$deps_dir/src" -maxdepth 1 -type d -name "$2" | head -n 1)
    fi
    echo "$dir"
}

# A library is built again only when Debian's version of it changes: its
# stamp holds the version it was built from (the candidate version of one of
# its binary packages, which apt knows without source indexes).
debian_version() { apt-cache policy "$1" 2>/dev/null | sed -n 's/^ *Candidate: //p'; }
is_built() { [ -f "$prefix/.$1-done" ] && [ "$(cat "$prefix/.$1-done")" = "$2" ]; }
mark_built() { echo "$2" >"$prefix/.$1-done"; }
png_version=$(debian_version libpng-dev)
wx_version=$(debian_version wx3.2-i18n)
gtest_version=$(debian_version googletest)

toolchain=$src_dir/cmake/mingw-w64.cmake
export VT_WIN_DEPS_PREFIX=$prefix

if ! is_built libpng "$png_version"; then
    say "Building libpng for Windows"
    rm -rf "$deps_dir"/src/libpng1.6-*
    png_src=$(fetch_source libpng1.6 'libpng1.6-*')
    rm -rf "$deps_dir/libpng-build"
    cmake -S "$png_src" -B "$deps_dir/libpng-build" -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
        -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" \
        -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF \
        -DSKIP_INSTALL_PROGRAMS=ON >"$deps_dir/libpng.log"
    cmake --build "$deps_dir/libpng-build" -j "$jobs" >>"$deps_dir/libpng.log"
    cmake --install "$deps_dir/libpng-build" >>"$deps_dir/libpng.log"
    mark_built libpng "$png_version"
fi

if ! is_built wx "$wx_version"; then
    say "Building wxWidgets (wxMSW, static) for Windows; about 6 minutes on two cores"
    rm -rf "$deps_dir"/src/wxwidgets3.2-*
    wx_src=$(fetch_source wxwidgets3.2 'wxwidgets3.2-*')
    rm -rf "$deps_dir/wx-build"
    mkdir -p "$deps_dir/wx-build"
    (
        cd "$deps_dir/wx-build"
        "$wx_src/configure" --host=$host --build="$(gcc -dumpmachine)" --prefix="$prefix" \
            CC=$host-gcc-posix CXX=$host-g++-posix \
            CPPFLAGS="-I$prefix/include" LDFLAGS="-L$prefix/lib" \
            --with-msw --disable-shared --disable-tests --disable-precomp-headers \
            --with-zlib=sys --with-libpng=sys --without-libjpeg --without-libtiff --without-expat \
            --without-opengl --without-regex --disable-webview --disable-mediactrl --disable-stc \
            --disable-ribbon --disable-propgrid --disable-aui --disable-richtext --disable-html \
            --disable-htmlhelp --disable-xrc
        make -j "$jobs"
        make install
    ) >"$deps_dir/wx.log" 2>&1 || { tail -n 40 "$deps_dir/wx.log"; exit 1; }
    mark_built wx "$wx_version"
fi

if ! is_built gtest "$gtest_version"; then
    say "Building GoogleTest for Windows"
    rm -rf "$deps_dir/gtest-build"
    cmake -S /usr/src/googletest -B "$deps_dir/gtest-build" -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
        -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" -DBUILD_GMOCK=OFF >"$deps_dir/gtest.log"
    cmake --build "$deps_dir/gtest-build" -j "$jobs" >>"$deps_dir/gtest.log"
    cmake --install "$deps_dir/gtest-build" >>"$deps_dir/gtest.log"
    mark_built gtest "$gtest_version"
fi

# --- FFmpeg for the zip ------------------------------------------------------
# ffmpeg.exe and ffprobe.exe for ffmpeg_bin/ in the zip, and the libraries
# that vintaro-check.exe links: static (no DLL beside them), from Debian's
# ffmpeg and lame source packages, in an LGPL configuration (no
# --enable-gpl, no --enable-nonfree). Only what yt-dlp and the program ask
# of FFmpeg is built (tests/windows/bundled_ffmpeg.py runs each of those
# requests): merging separate video and audio into MP4 by copying, MP3
# through LAME from AAC, Opus, Vorbis or MP3, the HLS and MPEG-TS fix-ups,
# FFmpeg as HLS downloader over HTTP(S) (TLS by Windows' own Schannel),
# chapters and tags, the site's picture as cover (JPEG, PNG, WebP, GIF or
# BMP read, converted to PNG, embedded as an attached picture), and reading
# every packet of an MP4 or MP3 file.
# Kept in a prefix of its own, with the licence texts and the source
# packages it was made from, which the build puts into the zips.
ff_prefix=$deps_dir/ffmpeg
lame_version=$(debian_version libmp3lame0)

# The source package freshly fetched, and its .dsc with every file it names
# copied into $ff_prefix/sources (for Vintaro-Downloader-quellen.zip).
fetch_source_kept() {  # source package -> prints the unpacked folder
    local pkg=$1 dir dsc
    rm -rf "$deps_dir/src/$pkg"-[0-9]* "$deps_dir/src/${pkg}"_*
    dir=$(fetch_source "$pkg" "$pkg-[0-9]*")
    dsc=$(find "$deps_dir/src" -maxdepth 1 -name "${pkg}_*.dsc" | head -n 1)
    mkdir -p "$ff_prefix/sources"
    cp "$dsc" "$ff_prefix/sources/"
    sed -n '/^Files:/,/^[^ ]/s/^ [0-9a-f]\{32\} [0-9]* //p' "$dsc" | while read -r file; do
        cp "$deps_dir/src/$file" "$ff_prefix/sources/"
    done
    echo "$dir"
}
dsc_version() { sed -n 's/^Version: //p' "$ff_prefix"/sources/"$1"_*.dsc; }

if ! is_built lame "$lame_version" || [ ! -f "$ff_prefix/lib/libmp3lame.a" ]; then
    say "Building LAME for Windows"
    rm -rf "$ff_prefix" "$prefix/.ffmpeg-done"
    lame_src=$(fetch_source_kept lame)
    lame_configure=(--host=$host --build="$(gcc -dumpmachine)" --prefix="$ff_prefix"
                    --disable-shared --enable-static --disable-frontend --disable-decoder
                    --disable-gtktest --disable-analyzer-hooks)
    rm -rf "$deps_dir/lame-build"
    mkdir -p "$deps_dir/lame-build"
    (
        cd "$deps_dir/lame-build"
        "$lame_src/configure" "${lame_configure[@]}" CC=$host-gcc-posix
        make -j "$jobs"
        make install
    ) >"$deps_dir/lame.log" 2>&1 || { tail -n 40 "$deps_dir/lame.log"; exit 1; }
    mkdir -p "$ff_prefix/licences"
    cp "$lame_src/COPYING" "$ff_prefix/licences/LAME-COPYING.txt"
    cp "$lame_src/LICENSE" "$ff_prefix/licences/LAME-LICENSE.txt"
    echo "configure ${lame_configure[*]} CC=$host-gcc-posix" >"$ff_prefix/licences/lame-configure"
    mark_built lame "$lame_version"
fi

ffmpeg_configure=(--prefix="$ff_prefix" --target-os=mingw32 --arch=x86_64
    --cross-prefix=$host- --cc=$host-gcc-posix --cxx=$host-g++-posix --pkg-config=false
    --extra-cflags="-I$ff_prefix/include" --extra-ldflags="-L$ff_prefix/lib" --extra-ldexeflags=-static
    --enable-static --disable-shared --disable-debug --disable-doc --disable-x86asm
    --disable-autodetect --enable-w32threads --enable-zlib --enable-schannel
    --disable-everything --disable-ffplay --disable-avdevice --disable-postproc
    --enable-libmp3lame --enable-encoder=libmp3lame
    --enable-decoder=aac,aac_latm,mp3,mp3float,opus,vorbis,flac,ac3,eac3,pcm_s16le,h264,hevc,vp8,vp9
    --enable-decoder=mjpeg,png,webp,gif,bmp --enable-encoder=png,mjpeg
    --enable-parser=aac,aac_latm,ac3,av1,flac,h264,hevc,mpegaudio,opus,vorbis,vp8,vp9,mjpeg,png,webp
    --enable-demuxer=aac,ac3,concat,eac3,ffmetadata,flac,flv,h264,hevc,hls,matroska,mov,mp3,mpegts,ogg,wav
    --enable-demuxer=image2,image_jpeg_pipe,image_png_pipe,image_webp_pipe,image_gif_pipe,image_bmp_pipe,gif
    --enable-muxer=adts,ffmetadata,ipod,matroska,mov,mp3,mp4,mpegts,null,webm,image2
    --enable-protocol=crypto,data,file,http,https,pipe,tcp,tls
    --enable-bsf=aac_adtstoasc,extract_extradata,h264_mp4toannexb,hevc_mp4toannexb,setts,vp9_superframe
    --enable-filter=aformat,anull,aresample,atrim,format,null,trim,scale)
# LAME is linked into FFmpeg: a new LAME means a new FFmpeg too, and so does
# a new choice of what is built.
ffmpeg_key="$(debian_version ffmpeg) lame $lame_version $(printf '%s\n' "${ffmpeg_configure[@]}" | sha256sum | cut -c1-16)"
if ! is_built ffmpeg "$ffmpeg_key" || [ ! -f "$ff_prefix/bin/ffprobe.exe" ]; then
    say "Building FFmpeg (ffmpeg.exe, ffprobe.exe and its libraries) for Windows"
    rm -rf "$ff_prefix/bin" "$ff_prefix"/sources/ffmpeg_*
    ffmpeg_src=$(fetch_source_kept ffmpeg)
    rm -rf "$deps_dir/ffmpeg-build"
    mkdir -p "$deps_dir/ffmpeg-build"
    (
        cd "$deps_dir/ffmpeg-build"
        "$ffmpeg_src/configure" "${ffmpeg_configure[@]}"
        make -j "$jobs"
        make install
    ) >"$deps_dir/ffmpeg.log" 2>&1 || { tail -n 40 "$deps_dir/ffmpeg.log"; exit 1; }
    cp "$ffmpeg_src/COPYING.LGPLv2.1" "$ff_prefix/licences/FFmpeg-COPYING.LGPLv2.1.txt"
    cp "$ffmpeg_src/LICENSE.md" "$ff_prefix/licences/FFmpeg-LICENSE.md.txt"
    mark_built ffmpeg "$ffmpeg_key"
fi

# What the licences ask to be told: which sources, which versions, how they
# were built, and which programs of the zip hold FFmpeg's libraries. Written
# on every run into the build folder, not the cache that clones of other
# versions share (replaced only when its text changes, so that the zip is
# not packed again for nothing).
ffmpeg_release=$(sed -n 's/^#define FFMPEG_VERSION "\(.*\)"$/\1/p' "$ff_prefix/include/libavutil/ffversion.h")
{
    echo "FFmpeg und LAME in diesem Paket:"
    echo "ffmpeg.exe und ffprobe.exe sind FFmpeg $ffmpeg_release mit LAME für MP3," \
         "gebaut aus den Quellpaketen von Debian 12."
    echo "Quellpaket ffmpeg, Version $(dsc_version ffmpeg), Lizenz: GNU Lesser General Public License 2.1 oder später (FFmpeg-COPYING.LGPLv2.1.txt, FFmpeg-LICENSE.md.txt)."
    echo "Quellpaket lame, Version $(dsc_version lame), Lizenz: GNU Library General Public License 2 oder später (LAME-COPYING.txt, LAME-LICENSE.txt); LAME: https://lame.sourceforge.io (früher www.mp3dev.org)."
    echo "Die Quellen (die Dateien .dsc, .orig.tar und .debian.tar beider Pakete) liegen in Vintaro-Downloader-quellen.zip neben Vintaro-Downloader-windows-x64.zip."
    echo "programm\\vintaro-check.exe, das Programm, das jede fertige Datei prüft, enthält FFmpegs Bibliotheken" \
         "(libavformat, libavcodec, libswresample, libavutil) und LAME aus denselben Quellen, statisch gelinkt."
    echo "Sein Quelltext und wie man es mit einem anderen FFmpeg neu baut, stehen in Vintaro-Downloader-quellen.zip" \
         "im Ordner vintaro-check (vintaro_check.cpp, check_protocol.h, memory_bound.h, memory_bound_win.cpp und BAUEN.txt)."
    echo "Gebaut mit mingw-w64 ($($host-gcc-posix --version | head -n 1)) auf Debian 12, statisch gelinkt."
    echo "LAME: $(cat "$ff_prefix/licences/lame-configure")"
    echo "FFmpeg: configure ${ffmpeg_configure[*]}"
} >"$build_dir/QUELLEN.txt.new"
if cmp -s "$build_dir/QUELLEN.txt.new" "$build_dir/QUELLEN.txt"; then
    rm "$build_dir/QUELLEN.txt.new"
else
    mv "$build_dir/QUELLEN.txt.new" "$build_dir/QUELLEN.txt"
fi

# nlohmann-json is headers only: Debian's copy, beside the other Windows
# libraries so that find_package finds it below the cross root.
if [ ! -f "$prefix/share/cmake/nlohmann_json/nlohmann_jsonConfig.cmake" ]; then
    mkdir -p "$prefix/include" "$prefix/share/cmake"
    cp -r /usr/include/nlohmann "$prefix/include/"
    cp -r /usr/share/cmake/nlohmann_json "$prefix/share/cmake/"
fi
say "Dependencies ready in $prefix"

# --- The project -----------------------------------------------------------
say "Building the program and its tests for Windows"
# shellcheck disable=SC2086
cmake -S . -B "$build_dir" -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DVT_WIN_DEPS_PREFIX="$prefix" \
    -DVT_WIN_FFMPEG_DIR="$ff_prefix" \
    -DVT_WERROR=ON ${VT_CMAKE_ARGS:-} >"$build_dir/configure.log" || { cat "$build_dir/configure.log"; exit 1; }
cmake --build "$build_dir" -j "$jobs"
say "Packages: $build_dir/Vintaro-Downloader-windows-x64.zip, $build_dir/Vintaro-Downloader-Setup.exe"

# --- Tests under wine --------------------------------------------------------
# A prefix of its own inside the build tree; no menu entries, no Mono or
# Gecko installers, and no debugger that would wait for a user after a crash.
export WINEPREFIX=$build_dir/wine
export WINEDEBUG=-all
export WINEDLLOVERRIDES="winemenubuilder.exe=d;winedbg.exe=d;mscoree=d;mshtml=d"
export WINEARCH=win64
# Wine turns Windows file names into Unix ones in the charset of the Unix
# locale; under the plain C locale a name such as "Jürgen" cannot exist.
export LC_ALL=C.UTF-8
if [ ! -f "$WINEPREFIX/.vt-ready" ]; then
    say "Creating the wine prefix"
    rm -rf "$WINEPREFIX"
    wine wineboot --init >/dev/null 2>&1
    wine reg add 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\AeDebug' /v Auto /t REG_SZ /d 0 /f \
        >/dev/null 2>&1
    wine reg delete 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\AeDebug' /v Debugger /f \
        >/dev/null 2>&1 || true
    wineserver -w
    touch "$WINEPREFIX/.vt-ready"
fi

say "Running the tests under wine"
# Everything under one X server, so that no wineserver ever runs without a
# display (a later window would not open); ended with the run.
status=0
xvfb-run -a -s "-screen 0 1280x1024x24 -nolisten tcp -noreset" bash -c '
    wineserver -p
    # Wine starts its services with the first program; started here they do
    # not hold on to the output pipe of a test, which ctest waits for.
    wine cmd /c exit </dev/null >/dev/null 2>&1
    cd "$1" && shift
    ctest --output-on-failure "$@"
    status=$?
    wineserver -k
    wineserver -w
    exit $status' vt-ctest "$build_dir" "$@" || status=$?
exit $status
