#!/bin/sh
# Runs a command in a network namespace of its own whose one interface, the loopback, is up:
# ports 443 and 19000 in there are the command's whatever listens on the machine's, and a Wine
# server started in there binds its programs' ports in there too. Needs root.
exec unshare --net -- sh -c 'ip link set lo up && exec "$@"' sh "$@"
