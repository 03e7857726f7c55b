#!/bin/sh
# Runs a command in a network namespace of its own, whose only interface is the loopback, up:
# ports 443 and 19000 there are the command's, whatever runs on the machine. Needs root.
exec unshare --net -- sh -c 'ip link set lo up && exec "$@"' in-private-network "$@"
