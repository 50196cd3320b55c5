#!/bin/sh
# Runs a command on the present X display under openbox, a plain window
# manager as users have one (it decorates and places the windows), then ends
# the window manager.
#
#   with_openbox.sh PROGRAM [ARGUMENTS...]
set -u
openbox --sm-disable >/dev/null 2>&1 &
wm=$!
# Up once it names itself on the root window.
i=0
until xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id"; do
    i=$((i + 1))
    if [ $i -gt 200 ]; then
        echo "openbox did not start" >&2
        kill $wm 2>/dev/null
        exit 1
    fi
    sleep 0.05
done
"$@"
status=$?
kill $wm 2>/dev/null
wait $wm 2>/dev/null
exit $status
