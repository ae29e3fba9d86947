#!/usr/bin/env bash
# A fresh Debian 12 root for the lab's tests, made once per build folder with debootstrap and kept there
# (CI's run starts from a clean clone, so it is made once per run): the minimal base with systemd, to be
# booted as a container, and the lab's own tools (a Samba server, Xvfb and xdotool, the kiosk's compositor
# cage with Xwayland, Qt's Wayland platform), nothing of Kavro's. Prints the root's path; every user takes a copy of it.
#   tests/lab/debian-root.sh BUILD_DIR
set -euo pipefail
build=$(cd "$1" && pwd)
cache=$build/lab-cache
root=$cache/bookworm
mirror=${KAVRO_DEBIAN_MIRROR:-http://deb.debian.org/debian}
tools=(systemd systemd-sysv dbus samba xvfb xdotool cage xwayland qt6-wayland)

# A root made for another list of tools is made again.
if [ "$(cat "$root/.complete" 2>/dev/null)" != "${tools[*]}" ]; then
    rm -rf "$root"
    mkdir -p "$cache"
    debootstrap --variant=minbase bookworm "$root" "$mirror" >"$cache/debootstrap.log" 2>&1 ||
        { tail -n 20 "$cache/debootstrap.log" >&2; exit 1; }
    # Nothing in the root starts services while packages are installed (no init runs there).
    printf '#!/bin/sh\nexit 101\n' >"$root/usr/sbin/policy-rc.d"
    chmod 755 "$root/usr/sbin/policy-rc.d"
    unshare --mount --propagation private sh -c '
        mount -t proc proc "$1/proc" && mount --bind /dev "$1/dev"
        chroot "$1" sh -c "apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq \
            --no-install-recommends $2"' sh "$root" "${tools[*]}" >"$cache/tools.log" 2>&1 ||
        { tail -n 20 "$cache/tools.log" >&2; exit 1; }
    echo "${tools[*]}" >"$root/.complete"
fi
echo "$root"
