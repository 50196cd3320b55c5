#!/bin/bash
# Builds the Windows program (vintaro-downloader.exe), the zip a Windows user
# downloads (build-win/Vintaro-Downloader-windows-x64.zip) and the tests on
# Debian 12 with mingw-w64, and runs the tests under wine. From nothing:
# installs the cross toolchain and wine, builds libpng and wxWidgets (static,
# wxMSW) from Debian's source packages and GoogleTest from /usr/src/googletest
# into a cache outside the clone (/var/cache/vintaro-downloader/win, or
# $VT_WIN_DEPS_DIR), each rebuilt only when its Debian version changes, then
# the project with cmake/mingw-w64.cmake.
#
#   scripts/build_windows.sh            # unit tests, then the window tests
#   scripts/build_windows.sh -L unit    # extra arguments go to ctest
#
# Build folder: build-win/ (or $VT_WIN_BUILD_DIR). Runs as root or with sudo.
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
jobs=$(nproc)
host=x86_64-w64-mingw32
started=$(date +%s)

say() { echo "--- $* ($(( $(date +%s) - started )) s)" >&2; }

sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
export DEBIAN_FRONTEND=noninteractive

# --- Toolchain, wine, X server -------------------------------------------
PACKAGES="g++-mingw-w64-x86-64-posix mingw-w64-x86-64-dev libz-mingw-w64-dev wine wine64 \
cmake make dpkg-dev python3 nlohmann-json3-dev googletest xvfb xauth wx3.2-i18n"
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
    say "Building wxWidgets (wxMSW, static) for Windows; about 20 minutes on two cores"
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
    -DVT_WERROR=ON ${VT_CMAKE_ARGS:-} >"$build_dir/configure.log" || { cat "$build_dir/configure.log"; exit 1; }
cmake --build "$build_dir" -j "$jobs"
say "Package: $build_dir/Vintaro-Downloader-windows-x64.zip"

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
