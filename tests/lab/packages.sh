#!/usr/bin/env bash
# The Debian packages as a lab's administrator tries them, in a fresh Debian 12 root (tests/lab/debian-root.sh)
# where one machine plays the file server and a workstation, set up by docs/lab-setup.md as written:
#   - apt installs the built packages with what they depend on, from the Debian mirror;
#   - the file server's smb.conf and commands are the guide's own, taken from it;
#   - as an examinee in group kavro, kavro --check on the guide's exam path and subject-manager file gives
#     no failure; an account outside the group gets the box and no exam;
#   - one whole run under X11 (Xvfb, driven by xdotool) and one in the guide's kiosk (its unit's cage and
#     environment, Qt's Wayland platform; cage's output a window of a second Xvfb, whose keys xdotool
#     gives), each ending in the share's journals;
#   - the upgrade to a next version keeps /var/lib/kavro byte for byte and restarts the monitor's unit;
#     removal keeps the lab directory and says so, purge asks nothing and keeps the journals, reinstalling
#     works;
#   - booted as a container (systemd-nspawn), the monitor's package enables and starts its hardened unit,
#     which serves on port 2578, restarts it on upgrade, stops it on removal, and keeps its database.
# The root is an overlay on the cached one; every step runs in mount and process namespaces of its own, the
# lab's in a network namespace too (the server listens on port 445 there), so nothing outlives it.
#   tests/lab/packages.sh BUILD_DIR      (as root; BUILD_DIR holds the packages of cpack -G DEB)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
sourceDir=$(cd "$here/../.." && pwd)
build=$(cd "$1" && pwd)
work=$build/lab-packages
started=$(date +%s)

step() { echo "== lab: $* ($(($(date +%s) - started)) s)"; }

[ "$(id -u)" -eq 0 ] || { echo "packages.sh runs as root (debootstrap, chroot, namespaces)" >&2; exit 1; }
compgen -G "$build/kavro_*.deb" >/dev/null || { echo "no packages in $build: run cpack -G DEB there" >&2; exit 1; }
step "the Debian root"
base=$("$here/debian-root.sh" "$build")

rm -rf "$work"
mkdir -p "$work"/{upper,overlay-work,merged,lab/debs,lab/next}
cp "$build"/*.deb "$work/lab/debs/"

# The next version: the same packages under a higher version, for the upgrade.
for deb in "$work"/lab/debs/*.deb; do
    unpacked=$work/unpacked
    rm -rf "$unpacked"
    dpkg-deb -R "$deb" "$unpacked"
    sed -i -E 's/^(Version: .*)$/\1+lab1/; s/\(= ([^)]*)\)/(= \1+lab1)/' "$unpacked/DEBIAN/control"
    dpkg-deb -b "$unpacked" "$work/lab/next/" >/dev/null
done
rm -rf "$work/unpacked"

# The guide's file server: its smb.conf and its commands, as the indented blocks of that section.
python3 - "$sourceDir/docs/lab-setup.md" "$work/lab" <<'EOF'
import sys
text = open(sys.argv[1], encoding="utf-8").read().split("\n")
blocks, current = [], None
for line in text:
    if line.startswith("    ") or (current is not None and line == ""):
        if current is None:
            current = []
        current.append(line[4:])
    elif current is not None:
        blocks.append("\n".join(current).strip("\n") + "\n")
        current = None
# One block: the smb.conf, then (after a blank line) the commands that set the server up.
found = [b for b in blocks if b.startswith("[global]")]
if len(found) != 1 or "\naddgroup --system kavro-lab\n" not in found[0]:
    sys.exit("the guide has no smb.conf followed by the server's commands")
conf, commands = found[0].split("\naddgroup --system kavro-lab\n", 1)
open(sys.argv[2] + "/smb.conf", "w").write(conf.rstrip() + "\n")
open(sys.argv[2] + "/server-setup.sh", "w").write("addgroup --system kavro-lab\n" + commands)
units = ["\n".join(l.strip() for l in b.split("\n")) for b in blocks]
units = [u for u in units if u.lstrip().startswith("[Unit]\nDescription=Kavro kiosk")]
if len(units) != 1:
    sys.exit("the guide has no kiosk unit")
open(sys.argv[2] + "/kiosk.service", "w").write(units[0].lstrip())
EOF

# systemd does not run in the root: its systemctl is a stand-in that records what the maintainer scripts ask.
cat >"$work/lab/systemctl" <<'EOF'
#!/bin/sh
# It enables and disables as systemctl does, and answers whether the unit is enabled by the same link.
wants=/etc/systemd/system/multi-user.target.wants/kavro-monitor.service
for arg; do
    case "$arg" in
    --*) ;;
    is-enabled) [ -L "$wants" ] && echo enabled; exit 0 ;;
    preset | enable) mkdir -p "${wants%/*}" && ln -sf /lib/systemd/system/kavro-monitor.service "$wants" ;;
    disable) rm -f "$wants" ;;
    is-active) exit 3 ;;
    *) words="${words:+$words }$arg" ;;
    esac
done
echo "$words" >>/lab/systemctl.log
exit 0
EOF
chmod 755 "$work/lab/systemctl"

# Runs /lab/NAME.sh in the root, in namespaces of its own (and a network of its own with "isolated").
in_root() {
    local name=$1 network=${2:-online}
    local flags=(--mount --pid --fork --propagation private)
    [ "$network" = isolated ] && flags+=(--net)
    unshare "${flags[@]}" bash -euo pipefail -c '
        base=$1 work=$2 name=$3 network=$4
        r=$work/merged
        mount -t overlay overlay -o "lowerdir=$base,upperdir=$work/upper,workdir=$work/overlay-work" "$r"
        mount -t proc proc "$r/proc"
        mount --bind /dev "$r/dev"
        mount -t devpts -o newinstance,ptmxmode=0666 devpts "$r/dev/pts"
        mount -t tmpfs tmpfs "$r/dev/shm"
        mount -t tmpfs tmpfs "$r/run"
        mount -t tmpfs tmpfs "$r/tmp"
        mkdir -p "$r/lab" "$r/run/systemd/system"
        mount --bind "$work/lab" "$r/lab"
        if [ "$network" = isolated ]; then ip link set lo up; fi
        chroot "$r" /bin/bash -euo pipefail -c "trap '"'"'echo \"lab: failed in $name.sh, line \$LINENO: \$BASH_COMMAND\" >&2'"'"' ERR; . /lab/$name.sh"
    ' in_root "$base" "$work" "$name" "$network"
}

# --- the packages installed ------------------------------------------------------------------------------
cat >"$work/lab/install.sh" <<'EOF'
export DEBIAN_FRONTEND=noninteractive PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin
# The maintainer scripts may start services from here on; systemctl is the stand-in.
rm -f /usr/sbin/policy-rc.d
install -m 755 /lab/systemctl /usr/bin/systemctl
apt-get update -qq
apt-get install -y -qq --no-install-recommends /lab/debs/*.deb >/lab/install.log 2>&1 || { cat /lab/install.log; exit 1; }
# What the packages brought that the root lacked: the shares' library among it.
dpkg-query -W -f='${Status}' libsmbclient | grep -q "install ok installed"
[ "$(stat -c '%a %G' /var/lib/kavro)" = "2775 kavro" ]
grep -qx "start kavro-monitor.service" /lab/systemctl.log
test -L /etc/systemd/system/multi-user.target.wants/kavro-monitor.service
test -f /usr/share/doc/kavro/lab-setup.md.gz && test -f /usr/share/doc/kavro-teacher/exam-format.md.gz
EOF
step "apt install of the packages"
in_root install

# --- the lab: file server, workstation, checks and runs ---------------------------------------------------
cat >"$work/lab/lab.sh" <<'EOF'
export PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin LC_ALL=C.UTF-8
echo "127.0.0.1 fileserver" >>/etc/hosts
password=$(head -c 18 /dev/urandom | base64 | tr -d '/+=')

# The file server, as the guide sets it up; the password is typed at smbpasswd's prompt there, and
# "systemctl restart smbd" starts the server here, where no init runs.
install -m 644 /lab/smb.conf /etc/samba/smb.conf
smbpasswd() { printf '%s\n%s\n' "$password" "$password" | command smbpasswd -s "$@" >/dev/null; }
systemctl() { smbd -D; for _ in $(seq 100); do (exec 3<>/dev/tcp/127.0.0.1/445) 2>/dev/null && return; sleep 0.1; done; return 1; }
. /lab/server-setup.sh
unset -f systemctl

# The exam of the day, with its journals on the share as the guide's [Setup] writes them, and a
# subject-manager file beside it.
cat >/tmp/physics.txt <<TEXT
[Setup]
Version=1.1
AllZ=1
TopEdit=Lab check
CEdit=Packages in a lab
ButEdit=Press Enter
SaveJuornal=1
YesReport=0
Spisok=0
AnRand=0
YTime=0
YesResult=0
HelpExam=Choose with the arrow keys and press Enter.
FontHelpExam=DejaVu Sans,0,204,-2147483640,0,12
FontQuestion=DejaVu Sans,1,204,-2147483640,0,14
FontAnswer=DejaVu Sans,0,204,-2147483640,0,12
FontRes=DejaVu Sans,1,204,-2147483640,0,12
Oc=Grade:
O5=5
O4=4
O3=3
O2=2
DbNet=1
PathDbNet=\\\\fileserver\\kavro\\lab3
LoginDbNet=LAB\\examiner
PaswDbNet=$password
DbNetLocal=0

[FontTopStr]
Name=DejaVu Sans
Size=16

[V0]
Form=1
Vopros=Which is one?
AllW=2
CorNo=1
S1=one
S2=two

[V1]
Form=1
Vopros=Which is two?
AllW=2
CorNo=2
S1=one
S2=two
TEXT
kavro-pack scramble /tmp/physics.txt /srv/kavro/exams/physics.fkv >/dev/null
printf 'Physics@\\\\fileserver\\kavro-exams\\physics.fkv\n' >/tmp/lab3.list
kavro-pack manager /tmp/lab3.list /srv/kavro/exams/lab3.fqm >/dev/null
# The guide's modes again, as an administrator runs them after copying exams: no file turns executable.
. /lab/server-setup.sh 2>/dev/null || true
if find /srv/kavro -type f -perm /111 | grep -q .; then echo "the guide's modes made files executable" >&2; exit 1; fi

# The workstation's examinee, as the guide makes it, and an account outside the group.
adduser --disabled-password --gecos Examinee examinee >/dev/null
adduser examinee kavro >/dev/null
adduser --disabled-password --gecos Outsider outsider >/dev/null

echo "-- kavro --check as the examinee, with no display"
for path in '\\fileserver\kavro-exams\physics.fkv' '\\fileserver\kavro-exams\lab3.fqm'; do
    runuser -u examinee -- kavro --check "$path" >/tmp/check.txt 2>/tmp/check.err || { cat /tmp/check.txt /tmp/check.err; exit 1; }
    cat /tmp/check.txt
    if grep -q '^FAIL' /tmp/check.txt; then exit 1; fi
    case "$path" in
    *.fkv) for line in "exam" "exam: journal share" "exam: journal directory" "exam: clock" "exam: free space"; do
               grep -q "^ok  *$line " /tmp/check.txt || { echo "no ok line for $line" >&2; exit 1; }
           done ;;
    esac
done

echo "-- an examinee outside group kavro"
status=0
runuser -u outsider -- env QT_QPA_PLATFORM=offscreen KAVRO_STARTUP_MARKER=1 \
    kavro '\\fileserver\kavro-exams\physics.fkv' >/tmp/outsider.txt 2>&1 || status=$?
cat /tmp/outsider.txt
[ "$status" -eq 1 ]
grep -q 'kavro: box: .*/var/lib/kavro' /tmp/outsider.txt && grep -q 'adduser outsider kavro' /tmp/outsider.txt
! grep -q painted /tmp/outsider.txt

echo "-- a subject-manager file on a share that refuses the examinee's login"
cp /srv/kavro/exams/lab3.fqm /srv/kavro/journals/lab3/refused.fqm
status=0
runuser -u examinee -- kavro --check '\\fileserver\kavro\lab3\refused.fqm' >/tmp/refused.txt 2>&1 || status=$?
grep -q '^FAIL  *subject manager  *access denied: ' /tmp/refused.txt || { cat /tmp/refused.txt; exit 1; }
status=0
runuser -u examinee -- env QT_QPA_PLATFORM=offscreen KAVRO_STARTUP_MARKER=1 \
    kavro '\\fileserver\kavro\lab3\refused.fqm' >/tmp/refused.txt 2>&1 || status=$?
cat /tmp/refused.txt
[ "$status" -eq 1 ] && grep -q 'kavro: box: Нет доступа к .*refused.fqm' /tmp/refused.txt
rm /srv/kavro/journals/lab3/refused.fqm

journal=/srv/kavro/journals/lab3/Journal.fqj
# Waits until the share's journals hold a finished run of NAME.
run_recorded() {
    for _ in $(seq 20); do
        if kavro-pack journal /srv/kavro/journals/lab3 2>/dev/null | grep -q "$1"; then return 0; fi
        sleep 0.5
    done
    echo "no run of $1 in the share's journals:" >&2
    kavro-pack journal /srv/kavro/journals/lab3 >&2 || true
    return 1
}
# The keys of a whole run: title, instructions, group and name, the two answers, the end button and Yes
# to ending the program.
drive() {
    local key=$1 type=$2 name=$3
    sleep 4
    $key Return; sleep 1.5
    $key Return; sleep 1.5
    $type LAB3; $key Return; sleep 0.5
    $type "$name"; $key Return; sleep 2
    $key Down; $key Return; sleep 2
    $key Down Down; $key Return; sleep 4
    $key Return; sleep 1.5
    $key Return
}

echo "-- a whole run under X11"
Xvfb :7 -screen 0 1280x800x24 -nolisten tcp -fbdir /lab >/tmp/xvfb.log 2>&1 &
for _ in $(seq 100); do [ -e /tmp/.X11-unix/X7 ] && break; sleep 0.1; done
timeout 120 runuser -u examinee -- env DISPLAY=:7 kavro '\\fileserver\kavro-exams\physics.fkv' >/tmp/x11.log 2>&1 &
x11=$!
xkey() { DISPLAY=:7 xdotool key --delay 80 "$@"; }
xtype() { DISPLAY=:7 xdotool type --delay 60 "$1"; }
drive xkey xtype "Examinee Xorg"
wait "$x11" || { echo "kavro under X11 ended with status $?" >&2; cat /tmp/x11.log >&2; exit 1; }
run_recorded "Examinee Xorg"

echo "-- a whole run in the guide's kiosk (cage, Wayland)"
uid=$(id -u examinee)
mkdir -m 700 -p "/run/user/$uid" && chown examinee: "/run/user/$uid"
mkdir -p /lab/kiosk
# The guide's unit: its Environment and its ExecStart. cage draws into a window of a second X server, whose
# keys it hands to the program as a Wayland seat's (its headless output takes none).
Xvfb :8 -screen 0 1280x800x24 -nolisten tcp -fbdir /lab/kiosk >/tmp/xvfb-kiosk.log 2>&1 &
for _ in $(seq 100); do [ -e /tmp/.X11-unix/X8 ] && break; sleep 0.1; done
unitEnvironment=$(sed -n 's/^ *Environment=//p' /lab/kiosk.service)
# ExecStart's one argument after the program, unescaped as systemd does (a doubled backslash is one).
unitCommand=$(sed -n 's/^ExecStart=//p' /lab/kiosk.service)
[ "${unitCommand%% \"*}" = "/usr/bin/cage -- /usr/bin/kavro" ] || { echo "the guide's kiosk runs: $unitCommand" >&2; exit 1; }
unitPath=${unitCommand#* \"}
unitPath=${unitPath%\"}
unitPath=${unitPath//\\\\/\\}
timeout 120 runuser -u examinee -- env XDG_RUNTIME_DIR=/run/user/$uid DISPLAY=:8 WLR_BACKENDS=x11 WLR_RENDERER=pixman \
    $unitEnvironment /usr/bin/cage -- /usr/bin/kavro "$unitPath" >/tmp/kiosk.log 2>&1 &
kiosk=$!
kkey() { DISPLAY=:8 xdotool key --delay 80 "$@"; }
ktype() { DISPLAY=:8 xdotool type --delay 60 "$1"; }
# The subject manager first: its one subject, then Start.
sleep 4
kkey Down; sleep 0.5; kkey Return
drive kkey ktype "Examinee Wayland"
wait "$kiosk" || { echo "the kiosk ended with status $?" >&2; cat /tmp/kiosk.log >&2; exit 1; }
run_recorded "Examinee Wayland"

kavro-pack journal /srv/kavro/journals/lab3
# What the upgrade must keep: every file of the lab directory, with a journal of its own there.
cp "$journal" /var/lib/kavro/Journal.fqj
chgrp kavro /var/lib/kavro/Journal.fqj && chmod 664 /var/lib/kavro/Journal.fqj
find /var/lib/kavro -type f -exec md5sum {} + | sort >/lab/lab-dir.md5
EOF
step "the lab: file server, checks, runs under X11 and in the kiosk"
in_root lab isolated

# --- upgrade, removal, purge, reinstall --------------------------------------------------------------------
cat >"$work/lab/upgrade.sh" <<'EOF'
export DEBIAN_FRONTEND=noninteractive PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin
: >/lab/systemctl.log
apt-get install -y -qq --no-install-recommends /lab/next/*.deb >/lab/upgrade.log 2>&1 || { cat /lab/upgrade.log; exit 1; }
[ "$(dpkg-query -W -f='${Version}' kavro)" = "$(dpkg-query -W -f='${Version}' kavro-monitor)" ]
dpkg-query -W -f='${Version}\n' kavro | grep -q '+lab1$'
grep -qx "restart kavro-monitor.service" /lab/systemctl.log
find /var/lib/kavro -type f -exec md5sum {} + | sort | diff /lab/lab-dir.md5 -

: >/lab/systemctl.log
apt-get remove -y -qq kavro kavro-monitor </dev/null >/lab/remove.log 2>&1 || { cat /lab/remove.log; exit 1; }
grep '^kavro' /lab/remove.log
[ "$(grep -c 'kavro: /var/lib/kavro .* is kept' /lab/remove.log)" -eq 1 ]
grep -qx "stop kavro-monitor.service" /lab/systemctl.log
find /var/lib/kavro -type f -exec md5sum {} + | sort | diff /lab/lab-dir.md5 -

apt-get purge -y -qq kavro kavro-monitor </dev/null >/lab/purge.log 2>&1 || { cat /lab/purge.log; exit 1; }
grep '^kavro' /lab/purge.log
! dpkg-query -W -f='${Status}\n' kavro 2>/dev/null | grep -q installed
test -f /var/lib/kavro/Journal.fqj && ! test -e /var/lib/kavro/Language.fll
getent group kavro >/dev/null
! test -e /etc/systemd/system/multi-user.target.wants/kavro-monitor.service

apt-get install -y -qq --no-install-recommends /lab/next/kavro_*.deb /lab/next/kavro-common_*.deb >/lab/reinstall.log 2>&1 ||
    { cat /lab/reinstall.log; exit 1; }
test -f /var/lib/kavro/Language.fll && test -f /var/lib/kavro/Journal.fqj
runuser -u examinee -- kavro --check >/tmp/check.txt 2>&1 || { cat /tmp/check.txt; exit 1; }
grep -q '^ok  *program directory' /tmp/check.txt
EOF
step "upgrade, removal, purge and reinstall"
in_root upgrade

# --- the monitor's unit under systemd, in the root booted as a container ----------------------------------
cat >"$work/lab/service.sh" <<'EOF'
#!/bin/bash
# Runs in the booted container as a unit of its own; its log's last line says whether all went well.
set -euo pipefail
exec >/lab/service.log 2>&1
trap 'echo "lab: failed, line $LINENO: $BASH_COMMAND"; systemctl poweroff' ERR
export DEBIAN_FRONTEND=noninteractive
serving() {
    for _ in $(seq 50); do (exec 3<>/dev/tcp/127.0.0.1/2578) 2>/dev/null && return 0; sleep 0.2; done
    return 1
}
apt-get install -y -qq --no-install-recommends /lab/debs/kavro-common_*.deb /lab/debs/kavro-monitor_*.deb >/dev/null
systemctl is-enabled kavro-monitor.service && systemctl is-active kavro-monitor.service && serving
systemd-analyze security --threshold=40 kavro-monitor.service | tail -n 1
before=$(systemctl show -p MainPID --value kavro-monitor.service)
apt-get install -y -qq --no-install-recommends /lab/next/kavro-common_*.deb /lab/next/kavro-monitor_*.deb >/dev/null
after=$(systemctl show -p MainPID --value kavro-monitor.service)
[ "$before" != "$after" ] && serving
# The server that runs is the upgraded program, not the old one's deleted file.
! grep -q 'kavro-monitor (deleted)' "/proc/$after/maps"
test -f /var/lib/private/kavro-monitor/kavro-monitor.sqlite
apt-get remove -y -qq kavro-monitor >/dev/null
! systemctl is-active kavro-monitor.service && ! serving
test -f /var/lib/private/kavro-monitor/kavro-monitor.sqlite
apt-get purge -y -qq kavro-monitor </dev/null
! test -e /etc/systemd/system/multi-user.target.wants/kavro-monitor.service
test -f /var/lib/private/kavro-monitor/kavro-monitor.sqlite
echo "lab: the service passed"
systemctl poweroff
EOF
cat >"$work/lab/lab-service.service" <<'EOF'
[Unit]
Description=The monitor's unit as the lab's packages install it
After=multi-user.target
[Service]
Type=oneshot
ExecStart=/bin/bash /lab/service.sh
[Install]
WantedBy=multi-user.target
EOF
step "the monitor's service in the root booted as a container"
rm -rf "$work/upper" "$work/overlay-work"
mkdir -p "$work/upper" "$work/overlay-work"
unshare --mount --propagation private bash -euo pipefail -c '
    base=$1 work=$2
    mount -t overlay overlay -o "lowerdir=$base,upperdir=$work/upper,workdir=$work/overlay-work" "$work/merged"
    rm -f "$work/merged/usr/sbin/policy-rc.d"
    install -m 644 "$work/lab/lab-service.service" "$work/merged/etc/systemd/system/"
    ln -s ../lab-service.service "$work/merged/etc/systemd/system/multi-user.target.wants/"
    # A host on cgroup v1 boots the container on the legacy hierarchy.
    SYSTEMD_NSPAWN_UNIFIED_HIERARCHY=$([ -f /sys/fs/cgroup/cgroup.controllers ] && echo 1 || echo 0) \
        timeout 300 systemd-nspawn -q -D "$work/merged" --bind="$work/lab:/lab" -b --register=no --keep-unit \
        >"$work/nspawn.log" 2>&1 || true
' service "$base" "$work"
cat "$work/lab/service.log" 2>/dev/null || { tail -n 30 "$work/nspawn.log"; exit 1; }
grep -qx "lab: the service passed" "$work/lab/service.log"

rm -rf "$work/upper" "$work/overlay-work"
step "done"
