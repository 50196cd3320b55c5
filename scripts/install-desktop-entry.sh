#!/bin/sh
# Places a menu entry for the built program for the current user, so that
# the application menus of GNOME, KDE and the other freedesktop desktops
# start it: vintaro-downloader.desktop in ~/.local/share/applications and
# the program's icon (drawn by the build) in ~/.local/share/icons/hicolor
# ($XDG_DATA_HOME instead of ~/.local/share where it is set). The entry
# starts BUILD_DIR/stage/programm/vintaro-downloader; run again after moving
# the build. scripts/run.sh calls it.
#
#   scripts/install-desktop-entry.sh [BUILD_DIR]    (default: $VT_BUILD_DIR or build)
set -eu
cd "$(dirname "$0")/.."
build_dir=$(realpath "${1:-${VT_BUILD_DIR:-build}}")
program=$build_dir/stage/programm/vintaro-downloader
icons=$build_dir/icon/hicolor
name=vintaro-downloader

if [ ! -x "$program" ] || [ ! -d "$icons" ]; then
    printf "%s or its icon (%s) is missing: build first (scripts/run.sh)\n" "$program" "$icons" >&2
    exit 1
fi
case "$program" in
    *"
"*) printf "a line break in the path cannot stand in a menu entry: %s\n" "$program" >&2; exit 1 ;;
esac

# The freedesktop base directory rule: $XDG_DATA_HOME only when absolute.
case "${XDG_DATA_HOME:-}" in
    /*) data=$XDG_DATA_HOME ;;
    *) data=$HOME/.local/share ;;
esac

# Exec holds the program as one quoted argument: inside the quotes '"', '`',
# '$' and '\' take a backslash; then, as in every string value, each
# backslash is doubled, and '%' (a field code) is written '%%'.
exec_arg=$(printf '%s' "$program" | sed -e 's/[\\"`$]/\\&/g' -e 's/\\/\\\\/g' -e 's/%/%%/g')
try_exec=$(printf '%s' "$program" | sed -e 's/\\/\\\\/g')

mkdir -p "$data/applications"
for dir in "$icons"/*/apps; do
    size=$(basename "$(dirname "$dir")")
    mkdir -p "$data/icons/hicolor/$size/apps"
    cp "$dir/$name.png" "$data/icons/hicolor/$size/apps/$name.png.part"
    mv "$data/icons/hicolor/$size/apps/$name.png.part" "$data/icons/hicolor/$size/apps/$name.png"
done
# Running desktops look at the theme folder's time to notice a new icon.
touch "$data/icons/hicolor"

entry=$data/applications/$name.desktop
# Written and checked outside the menu's folder, then renamed into place in
# one step: a menu never reads half an entry.
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
cat >"$tmp/$name.desktop" <<EOF
[Desktop Entry]
Type=Application
Version=1.4
Name=Vintaro-Downloader
GenericName=Video-Downloader
Comment=Lädt Videos von Facebook, Twitter/X und Vimeo herunter
Keywords=Video;Download;Facebook;Twitter;Vimeo;yt-dlp;
Categories=Network;FileTransfer;
Icon=$name
TryExec=$try_exec
Exec="$exec_arg"
Terminal=false
StartupNotify=true
StartupWMClass=Vintaro-downloader
EOF
if command -v desktop-file-validate >/dev/null 2>&1 && ! desktop-file-validate "$tmp/$name.desktop"; then
    echo "the menu entry did not validate; nothing was placed" >&2
    exit 1
fi
cp "$tmp/$name.desktop" "$entry.part"
mv "$entry.part" "$entry"
printf "Menu entry: %s (starts %s)\n" "$entry" "$program"
