#!/bin/bash
# The first process of a shell test's namespace (see desk.py): the loopback up,
# a /tmp of its own (the X display numbers that sway's and mutter's Xwayland
# pick, from :0 up, their locks and sockets stay invisible to the machine),
# the folders the tests need from the machine's /tmp bound back in; then it
# holds the namespace until it is killed.
#   ns-init.sh PIDFILE [FOLDER...]
set -e
pidfile=$1; shift
ip link set lo up
exec 3</tmp
mount -t tmpfs -o mode=1777 tmpfs /tmp
mkdir -p /tmp/.X11-unix /tmp/.ICE-unix
chmod 1777 /tmp/.X11-unix /tmp/.ICE-unix
for folder in "$@"; do
  case $folder in
    /tmp/*) rel=${folder#/tmp/}; mkdir -p "/tmp/$rel"; mount --bind "/proc/$$/fd/3/$rel" "/tmp/$rel" ;;
  esac
done
exec 3<&-
echo $$ >"$pidfile"
exec sleep infinity
