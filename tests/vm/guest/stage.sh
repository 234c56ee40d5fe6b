#!/bin/sh
PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin
export PATH
# The guest's init on the host's root (under a tmpfs overlay): the mounts and udevd a Debian
# system has running, then the tests, then power off. The results go to /fx2vm-results, a
# folder of the host's.
# /run starts empty, as at boot. /tmp stays the host's, under the overlay: the tree under test
# may live there.
mount -t tmpfs -o mode=0755 tmpfs /run
mkdir -p /dev/pts /dev/shm
mount -t devpts devpts /dev/pts
mount -t tmpfs tmpfs /dev/shm
ip link set lo up
hostname fx2vm

here="$(dirname "$0")"
echo "fx2vm: guest up after $(cut -d' ' -f1 /proc/uptime) s" > /dev/console
/lib/systemd/systemd-udevd --daemon > /dev/null 2>&1
/usr/bin/python3 "$here/run_in_guest.py" /fx2vm-results > /dev/console 2>&1
echo "fx2vm: guest done after $(cut -d' ' -f1 /proc/uptime) s" > /dev/console
sync
echo o > /proc/sysrq-trigger
# Nothing may be loaded from the host's root any more while the power goes off; init must not
# end before it has (the kernel would panic).
while :; do :; done
