#!/bin/sh
# Runs a command in a private D-Bus session with the accessibility bus up.
set -eu
exec dbus-run-session -- sh -c '/usr/libexec/at-spi-bus-launcher --launch-immediately & sleep 1; "$@"' sh "$@"
