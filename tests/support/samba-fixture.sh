#!/usr/bin/env bash
# A Samba server of the tests' own: configuration, share, account and logs all under DIR, listening on
# 127.0.0.1 only; nothing system-wide is touched.
#   samba-fixture.sh start DIR [PORT]   starts smbd (on a free port unless given) and prints the port
#   samba-fixture.sh stop DIR           stops it
#   samba-fixture.sh up FILE            starts one in a new temporary directory and writes that directory
#                                       into FILE (after taking down a server FILE names from before)
#   samba-fixture.sh down FILE          stops the server FILE names, removes its directory and FILE
# The share is //127.0.0.1/exam (DIR/share). Its account is the user running the tests, with a password
# made up at the first start and kept only in DIR/private/credentials (mode 600, smbclient's -A format).
# //127.0.0.1/public (DIR/public) is read-only and open to guests, as a lab's file server may offer exams.
# Exit status 77: smbd cannot run on this machine (the reason is on stderr).
set -euo pipefail

command=${1:-}
dir=${2:-}
[ -n "$command" ] && [ -n "$dir" ] || { echo "usage: $0 start|stop DIR [PORT] | up|down FILE" >&2; exit 2; }

stop() {
    [ -f "$dir/smbd.pid" ] || return 0
    local pid
    pid=$(cat "$dir/smbd.pid")
    rm -f "$dir/smbd.pid"
    # smbd leads a session of its own (setsid): its group holds it and the children serving clients.
    kill -TERM -- "-$pid" 2>/dev/null || kill -TERM "$pid" 2>/dev/null || return 0
    for _ in $(seq 100); do
        kill -0 "$pid" 2>/dev/null || return 0
        sleep 0.05
    done
    kill -KILL -- "-$pid" 2>/dev/null || kill -KILL "$pid" 2>/dev/null || true
}

free_port() {
    python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'
}

configure() {
    mkdir -p "$dir"/{share,public,private,state,cache,lock,run,log}
    chmod 700 "$dir/private"
    # The guest account (nobody) reaches the public share only through DIR.
    chmod 711 "$dir"
    chmod 755 "$dir/public"
    cat >"$dir/smb.conf" <<EOF
[global]
    server role = standalone server
    workgroup = KAVRO
    netbios name = KAVROTEST
    interfaces = 127.0.0.1
    bind interfaces only = yes
    smb ports = $1
    disable netbios = yes
    server min protocol = SMB2
    private dir = $dir/private
    state directory = $dir/state
    cache directory = $dir/cache
    lock directory = $dir/lock
    pid directory = $dir/run
    ncalrpc dir = $dir/run/ncalrpc
    passdb backend = tdbsam:$dir/private/passdb.tdb
    log file = $dir/log/smbd.log
    max log size = 0
    log level = 2
    map to guest = never
    load printers = no
    printing = bsd
    printcap name = /dev/null
    disable spoolss = yes
[exam]
    path = $dir/share
    read only = no
    valid users = $user
[public]
    path = $dir/public
    read only = yes
    guest ok = yes
EOF
}

make_account() {
    [ -f "$dir/private/credentials" ] && return 0
    local password
    password=$(head -c 24 /dev/urandom | base64 | tr -d '/+=')
    # The password goes through a pipe of builtins: it never shows in a process list.
    printf '%s\n%s\n' "$password" "$password" | smbpasswd -c "$dir/smb.conf" -s -a "$user" >>"$dir/log/account" 2>&1
    (umask 077 && printf 'username = %s\npassword = %s\ndomain = KAVRO\n' "$user" "$password" >"$dir/private/credentials")
}

start() {
    command -v smbd >/dev/null || { echo "smbd is not installed (Debian package samba)" >&2; exit 77; }
    command -v smbpasswd >/dev/null || { echo "smbpasswd is not installed (Debian package samba-common-bin)" >&2; exit 77; }
    if [ "$(id -u)" -ne 0 ]; then
        echo "smbd must run as root to serve files as its users; run the tests as root" >&2
        exit 77
    fi
    user=$(id -un)
    local port=${1:-}
    mkdir -p "$dir"
    dir=$(cd "$dir" && pwd)
    stop
    for attempt in 1 2 3; do
        [ -n "$port" ] || port=$(free_port)
        configure "$port"
        make_account
        setsid smbd --foreground --no-process-group -s "$dir/smb.conf" </dev/null >>"$dir/log/stdout" 2>&1 &
        local pid=$!
        echo "$pid" >"$dir/smbd.pid"
        echo "$port" >"$dir/port"
        for _ in $(seq 200); do
            if ! kill -0 "$pid" 2>/dev/null; then
                break
            fi
            if (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; then
                echo "$port"
                return 0
            fi
            sleep 0.05
        done
        stop
        # Someone else took the port between the choice and the start: choose another.
        [ -n "${1:-}" ] && break
        port=
    done
    echo "smbd did not start; its log:" >&2
    tail -n 20 "$dir/log/stdout" "$dir/log/smbd.log" >&2 2>/dev/null || true
    exit 1
}

case "$command" in
start) start "${3:-}" ;;
up)
    file=$dir
    "$0" down "$file"
    # Under the temporary directory, as every other server of the tests: the guests' share must be
    # reachable by nobody, which a build folder in a private home is not.
    dir=$(mktemp -d "${TMPDIR:-/tmp}/kavro-samba.XXXXXX")
    trap 'status=$?; [ $status -eq 0 ] || rm -rf -- "$dir" "$file"; exit $status' EXIT
    echo "$dir" >"$file"
    start
    ;;
down)
    file=$dir
    [ -f "$file" ] || exit 0
    dir=$(cat "$file")
    rm -f -- "$file"
    # Only a directory of this user's that the script made: the file might have been edited.
    if [ -d "$dir" ] && [ ! -L "$dir" ] && [ -O "$dir" ] && [ -f "$dir/smb.conf" ]; then
        stop
        rm -rf -- "$dir"
    fi
    ;;
stop)
    dir=$(cd "$dir" 2>/dev/null && pwd) || exit 0
    stop
    ;;
*)
    echo "usage: $0 start|stop DIR [PORT] | up|down FILE" >&2
    exit 2
    ;;
esac
