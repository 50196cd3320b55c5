#!/bin/sh
# Runs a Windows test program under wine at a DPI and on a virtual desktop of
# a size of its own, then puts wine back as it was: 96 DPI, no virtual
# desktop, a fresh wineserver with its services already up (as
# scripts/build_windows.sh leaves it, so that later tests do not wait for
# services holding their output).
#
#   at_dpi.sh DPI WIDTHxHEIGHT PROGRAM [ARGUMENTS...]
set -u
dpi=$1 desktop=$2
shift 2

quiet() { "$@" >/dev/null 2>&1; }
fresh_wineserver() {
    quiet wineserver -k
    quiet wineserver -w
    wineserver -p </dev/null >/dev/null 2>&1
    quiet wine cmd /c exit </dev/null
}

quiet wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$dpi" /f
quiet wine reg add 'HKCU\Software\Wine\Explorer\Desktops' /v VtFit /d "$desktop" /f
quiet wine reg add 'HKCU\Software\Wine\Explorer' /v Desktop /d VtFit /f
# The desktop and the DPI are taken when the wineserver's first program
# starts.
fresh_wineserver
wine "$@"
status=$?
quiet wine reg delete 'HKCU\Software\Wine\Explorer' /v Desktop /f
quiet wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d 96 /f
fresh_wineserver
exit $status
