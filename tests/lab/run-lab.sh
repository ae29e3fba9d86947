#!/usr/bin/env bash
# The simulated lab: a file server, a teacher's computer and WORKSTATIONS workstations, each a network
# namespace of its own on one bridge, the workstations running the examination client in an X server of
# their own, driven by keys, all at once, while the network and the file server fail as a lab's do.
#   tests/lab/run-lab.sh BUILD_DIR
# Needs root (namespaces, smbd). KAVRO_LAB_WORKSTATIONS (default 30, at least 10) sets the number of
# workstations; KAVRO_LAB_KEEP=1 keeps the working directory (logs, journals, database, screenshots).
# Everything it makes is taken down again on every exit.
set -euo pipefail

usage() { echo "usage: $0 BUILD_DIR" >&2; exit 2; }
[ $# -eq 1 ] || usage
build=$(cd "$1" && pwd) || usage
here=$(cd "$(dirname "$0")" && pwd)
workstations=${KAVRO_LAB_WORKSTATIONS:-30}
[ "$workstations" -ge 10 ] && [ "$workstations" -le 60 ] || { echo "KAVRO_LAB_WORKSTATIONS must be 10..60" >&2; exit 2; }
[ "$(id -u)" -eq 0 ] || { echo "run-lab.sh: needs root (network namespaces, smbd)" >&2; exit 2; }
for program in kavro kavro-monitor kavro-pack; do
    [ -x "$build/bin/$program" ] || { echo "run-lab.sh: $build/bin/$program is missing: build first" >&2; exit 2; }
done

# The Debian packages the lab needs; CI installs them through scripts/install-deps.sh, a hand run here.
needed=(iproute2 samba smbclient vde-switch vde-wirefilter xvfb xdotool python3 python3-xlib)
missing=()
for p in "${needed[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
    echo "Installing: ${missing[*]}"
    apt-get update -qq
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
# Debian's interpreter, which has python3-xlib (a python3 earlier on PATH may be another).
python=/usr/bin/python3

started=$SECONDS
work=$(mktemp -d /tmp/kavro-lab.XXXXXX)
chmod 755 "$work"
tag="kl$$"               # prefix of every namespace, unique to this run
net="$tag-net"           # the lab's network: the bridges, the delay
srv="$tag-srv"           # the file server
mon="$tag-mon"           # the teacher's computer with the result server
subnet=10.213.7          # inside the lab's namespaces only
srvAddress=$subnet.1
monAddress=$subnet.2
made_etc_netns=0
runner=
displays=()

log() { printf '[lab %4ds] %s\n' $((SECONDS - started)) "$*"; }

cleanup() {
    local status=$?
    set +e
    trap - EXIT INT TERM
    [ -n "$runner" ] && kill -TERM "$runner" 2>/dev/null && wait "$runner" 2>/dev/null
    # Every process in the lab's namespaces is the lab's own (smbd, the monitor, the X servers, the
    # workstations, the switch and the filter): each is ended by its id, a stopped server woken first.
    local ns pids
    for ns in $(ip netns list 2>/dev/null | awk '{print $1}' | grep "^$tag-"); do
        pids=$(ip netns pids "$ns" 2>/dev/null)
        if [ -n "$pids" ]; then
            kill -CONT $pids 2>/dev/null
            kill -TERM $pids 2>/dev/null
        fi
    done
    sleep 0.5
    for ns in $(ip netns list 2>/dev/null | awk '{print $1}' | grep "^$tag-"); do
        pids=$(ip netns pids "$ns" 2>/dev/null)
        [ -n "$pids" ] && kill -KILL $pids 2>/dev/null
        ip netns delete "$ns" 2>/dev/null
    done
    rm -rf /etc/netns/"$tag"-*
    [ "$made_etc_netns" = 1 ] && rmdir /etc/netns 2>/dev/null
    for d in "${displays[@]}"; do
        rm -f "/tmp/.X$d-lock" "/tmp/.X11-unix/X$d"
    done
    if [ "${KAVRO_LAB_KEEP:-0}" = 1 ]; then
        echo "run-lab.sh: the lab's files are kept in $work"
    else
        rm -rf "$work"
    fi
    exit $status
}
trap cleanup EXIT
trap 'exit 130' INT TERM

in_ns() { local ns=$1; shift; ip netns exec "$ns" "$@"; }
listening() { in_ns "$1" ss -Hltn "sport = :$2" | grep -q LISTEN; }
# wait_for WHAT LOG COMMAND...: up to 10 s for COMMAND to succeed, else WHAT is said with the end of
# LOG (- for none), and the lab stops.
wait_for() {
    local what=$1 log=$2
    shift 2
    for _ in $(seq 100); do
        "$@" >/dev/null 2>&1 && return 0
        sleep 0.1
    done
    echo "run-lab.sh: $what" >&2
    [ "$log" = - ] || tail -n 20 "$log" >&2
    return 1
}

# --- the network ----------------------------------------------------------------------------------------
# One bridge for the lab. The file server and the teacher's computer hang off a bridge of their own that
# reaches the lab's through a hub and a filter delaying every frame 20 +/- 10 ms, both ways.
log "network: $workstations workstations, file server and monitor behind a 20+/-10 ms link"
[ -d /etc/netns ] || { mkdir /etc/netns; made_etc_netns=1; }
ip netns add "$net"
in_ns "$net" ip link set lo up
in_ns "$net" ip link add br0 type bridge
in_ns "$net" ip link add brs type bridge
in_ns "$net" ip tuntap add tsa mode tap
in_ns "$net" ip tuntap add tsb mode tap
in_ns "$net" ip link set tsa master brs
in_ns "$net" ip link set tsb master br0
for link in br0 brs tsa tsb; do in_ns "$net" ip link set "$link" up; done

# add_host NAMESPACE LINK ADDRESS BRIDGE MAC: a host with eth0 at ADDRESS, its link LINK on BRIDGE.
add_host() {
    local ns=$1 link=$2 address=$3 bridge=$4 mac=$5
    ip netns add "$ns"
    ip link add eth0 netns "$ns" address "$mac" type veth peer name "$link" netns "$net"
    in_ns "$net" ip link set "$link" master "$bridge"
    in_ns "$net" ip link set "$link" up
    in_ns "$ns" ip addr add "$address/24" dev eth0
    in_ns "$ns" ip link set eth0 up
    in_ns "$ns" ip link set lo up
}
mac_of() { printf '02:6b:6c:00:00:%02x' "$1"; }
add_host "$srv" srv "$srvAddress" brs "$(mac_of 1)"
add_host "$mon" mon "$monAddress" brs "$(mac_of 2)"
mkdir -p /etc/netns/"$srv"
for i in $(seq "$workstations"); do
    name=$(printf 'ws%02d' "$i")
    add_host "$tag-$name" "$name" "$subnet.$((100 + i))" br0 "$(mac_of $((100 + i)))"
    mkdir -p /etc/netns/"$tag-$name"
    printf '127.0.0.1 localhost\n%s fileserver\n%s teacher\n' "$srvAddress" "$monAddress" >/etc/netns/"$tag-$name"/hosts
    # Static neighbours: address resolution across the delay is not what the lab measures.
    for peer in 1 2; do
        in_ns "$tag-$name" ip neigh replace "$subnet.$peer" lladdr "$(mac_of $peer)" dev eth0 nud permanent
        in_ns "$( [ $peer = 1 ] && echo "$srv" || echo "$mon")" ip neigh replace "$subnet.$((100 + i))" \
            lladdr "$(mac_of $((100 + i)))" dev eth0 nud permanent
    done
done
in_ns "$srv" ip neigh replace "$monAddress" lladdr "$(mac_of 2)" dev eth0 nud permanent
in_ns "$mon" ip neigh replace "$srvAddress" lladdr "$(mac_of 1)" dev eth0 nud permanent
mkdir -p "$work/vde"
in_ns "$net" vde_switch --daemon --hub --tap tsa --sock "$work/vde/switch" --pidfile "$work/vde/switch.pid" \
    </dev/null >"$work/vde/switch.log" 2>&1
# wirefilter reads its management commands from standard input: an endless sleep keeps it open.
in_ns "$net" setsid -f sh -c "sleep infinity | exec wirefilter -v '$work/vde/switch:tap://tsb' -d 20+10" \
    </dev/null >"$work/vde/wirefilter.log" 2>&1
wait_for "the file server's address cannot be reached through the delayed link" "$work/vde/wirefilter.log" \
    in_ns "$tag-ws01" "$python" "$here/lab_probe.py" rtt "$srvAddress" 445 1

# --- the file server --------------------------------------------------------------------------------------
# The guide's smb.conf, with its paths moved into the working directory and its network the lab's; its
# account and group exist only inside the server's namespace (passwd and group bound over /etc there by
# ip netns exec).
log "file server: smbd with the guide's shares"
samba=$work/samba
srvRoot=$samba/srv/kavro
mkdir -p "$samba"/{private,state,cache,lock,run,log} "$srvRoot/journals/lab3" "$srvRoot/exams"
chmod 700 "$samba/private"
labGid=$(awk -F: 'BEGIN { g = 64900 } { used[$3] = 1 } END { while (g in used) g++; print g }' /etc/group)
labUid=$(awk -F: -v g="$labGid" 'BEGIN { u = g } { used[$3] = 1 } END { while (u in used) u++; print u }' /etc/passwd)
cp /etc/passwd /etc/netns/"$srv"/passwd
cp /etc/group /etc/netns/"$srv"/group
echo "kavro-lab:x:$labGid:" >>/etc/netns/"$srv"/group
echo "examiner:x:$labUid:$labGid:Examiner:/nonexistent:/usr/sbin/nologin" >>/etc/netns/"$srv"/passwd
cat >"$samba/smb.conf" <<EOF
[global]
    server role = standalone server
    workgroup = LAB
    server min protocol = SMB2_10
    map to guest = bad user
    # Only where this server keeps its files moves: it is not the machine's own Samba.
    private dir = $samba/private
    state directory = $samba/state
    cache directory = $samba/cache
    lock directory = $samba/lock
    pid directory = $samba/run
    ncalrpc dir = $samba/run/ncalrpc
    log file = $samba/log/smbd.log
    log level = 1

[kavro-exams]
    path = $srvRoot/exams
    read only = yes
    guest ok = yes
    hosts allow = $subnet.0/24

[kavro]
    path = $srvRoot/journals
    read only = no
    hosts allow = $subnet.0/24
    valid users = @kavro-lab
    force group = kavro-lab
    create mask = 0660
    directory mask = 2770
    locking = yes
    strict locking = yes
    oplocks = no
    level2 oplocks = no
    strict sync = yes
EOF
# A password made up for this run, kept in a file of mode 600; it reaches smbpasswd through a pipe.
(umask 077 && head -c 18 /dev/urandom | base64 | tr -d '/+=' >"$samba/private/password")
printf '%s\n%s\n' "$(cat "$samba/private/password")" "$(cat "$samba/private/password")" |
    in_ns "$srv" smbpasswd -c "$samba/smb.conf" -s -a examiner >"$samba/log/account" 2>&1

# --- the exam -------------------------------------------------------------------------------------------
"$python" "$here/lab_exam.py" "$work" "$workstations" "$monAddress" "$samba/private/password"
"$build/bin/kavro-pack" check "$work/exam.txt" >"$work/exam-check.txt" 2>&1 || {
    cat "$work/exam-check.txt"
    echo "run-lab.sh: the lab's exam does not pass kavro-pack check" >&2
    exit 1
}
"$build/bin/kavro-pack" scramble "$work/exam.txt" "$srvRoot/exams/lab3.fkv" >/dev/null
# The guide's modes: the journals the lab's group's alone, the exams readable by the guest.
in_ns "$srv" chgrp -R kavro-lab "$srvRoot/journals" "$srvRoot/exams"
find "$srvRoot/journals" -type d -exec chmod 2770 {} +
find "$srvRoot/journals" -type f -exec chmod 0660 {} +
find "$srvRoot/exams" -type d -exec chmod 2775 {} +
find "$srvRoot/exams" -type f -exec chmod 0664 {} +
chmod 0755 "$srvRoot"
in_ns "$srv" setsid smbd --foreground --no-process-group -s "$samba/smb.conf" </dev/null >"$samba/log/stdout" 2>&1 &
wait_for "smbd did not start" "$samba/log/smbd.log" listening "$srv" 445

# --- the teacher's computer -------------------------------------------------------------------------------
log "monitor: kavro-monitor --headless on $monAddress:2578"
mkdir -p "$work/monitor"
in_ns "$mon" setsid env QT_QPA_PLATFORM=offscreen HOME="$work/monitor" XDG_RUNTIME_DIR="$work/monitor" \
    "$build/bin/kavro-monitor" --headless --database "$work/monitor/kavro-monitor.sqlite" \
    </dev/null >"$work/monitor/output.log" 2>&1 &
wait_for "kavro-monitor did not start" "$work/monitor/output.log" listening "$mon" 2578

# --- the workstations' screens ----------------------------------------------------------------------------
display=300
for i in $(seq "$workstations"); do
    while [ -e "/tmp/.X$display-lock" ] || [ -e "/tmp/.X11-unix/X$display" ]; do display=$((display + 1)); done
    name=$(printf 'ws%02d' "$i")
    mkdir -p "$work/$name"
    in_ns "$tag-$name" setsid Xvfb ":$display" -screen 0 1024x768x24 -nolisten tcp -noreset \
        </dev/null >"$work/$name/xvfb.log" 2>&1 &
    displays+=("$display")
    display=$((display + 1))
done

cat >"$work/lab.json" <<EOF
{
  "work": "$work",
  "build": "$build",
  "tag": "$tag",
  "net": "$net",
  "server": "$srv",
  "monitor": "$mon",
  "server_address": "$srvAddress",
  "monitor_address": "$monAddress",
  "subnet": "$subnet",
  "exam": ["fileserver", "kavro-exams", "lab3.fkv"],
  "journal_dir": "$srvRoot/journals/lab3",
  "database": "$work/monitor/kavro-monitor.sqlite",
  "displays": [$(IFS=,; echo "${displays[*]}")]
}
EOF
log "lab ready; the runs begin"
status=0
# In the background, so that a signal to this script ends the lab at once (bash runs its traps only
# once a command in the foreground has ended).
"$python" -B "$here/lab_run.py" "$work/lab.json" &
runner=$!
wait "$runner" || status=$?
runner=
log "done in $((SECONDS - started)) s"
exit $status
