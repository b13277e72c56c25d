#!/bin/sh
# Runs the command with CAP_SYS_ADMIN dropped from the bounding set, as in a
# container whose root lacks it (no namespace may be made there). Dropping
# needs root.
if [ "$(id -u)" != 0 ]; then
    echo "NOT RUN: dropping CAP_SYS_ADMIN needs root"
    exit 0
fi
exec setpriv --bounding-set=-sys_admin "$@"
