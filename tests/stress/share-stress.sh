#!/usr/bin/env bash
# The stress programs on a Samba share of their own (tests/support/samba-fixture.sh): many workstations
# appending to one journal on the share, some killed mid-line; many registering passwords; and the
# journals again while the server is stopped and started under the writers.
#   share-stress.sh TESTS_BIN_DIR WORKDIR [PROCESSES RUNS]
# Exit status 77: no Samba server can run here (a failure instead when KAVRO_REQUIRE_SAMBA is set).
set -uo pipefail
bin=$1
work=$2
processes=${3:-32}
runs=${4:-100}
fixture=$(cd "$(dirname "$0")/../support" && pwd)/samba-fixture.sh

rm -rf "$work"
mkdir -p "$work"
port=$("$fixture" start "$work/samba")
started=$?
if [ $started -ne 0 ]; then
    [ $started -eq 77 ] && [ -z "${KAVRO_REQUIRE_SAMBA:-}" ] && exit 77
    exit 1
fi
trap '"$fixture" stop "$work/samba"' EXIT
export KAVRO_SMB_PORT=$port KAVRO_SMB_CREDENTIALS=$work/samba/private/credentials
share='\\127.0.0.1\exam'
status=0
run() {
    local started=$SECONDS
    "$@" 2>&1 | tee -a "$work/output"
    local result=${PIPESTATUS[0]}
    echo "  ($((SECONDS - started)) s, status $result)"
    [ "$result" -eq 0 ] || status=1
}

echo "== $processes workstations x $runs runs on one journal on the share"
KAVRO_STRESS_LOCAL=$work/local run "$bin/kavro_journal_stress" check "$share\\journals" "$processes" "$runs"
echo "== $processes workstations registering passwords on the share"
run "$bin/PasswordStress" "$share\\passwords" "$processes"

echo "== writers of the register and of a run's recovery killed at every request they send"
run "$bin/kavro_crash_stress" "$share\\crash"

echo "== the server stopped for 2 s and started again while $((processes / 2)) workstations write"
KAVRO_STRESS_OUTAGE=1 KAVRO_STRESS_LOCAL=$work/restart-local "$bin/kavro_journal_stress" check "$share\\restart" "$((processes / 2))" "$runs" \
    >"$work/restart.out" 2>&1 &
writers=$!
sleep 2
"$fixture" stop "$work/samba"
sleep 2
"$fixture" start "$work/samba" "$port" >/dev/null || status=1
wait $writers
result=$?
cat "$work/restart.out" | tee -a "$work/output"
echo "  (status $result)"
[ "$result" -eq 0 ] || status=1

# The account's password must be in no output and no server log: grep reads it from a file, never argv.
(umask 077 && sed -n 's/^password = //p' "$KAVRO_SMB_CREDENTIALS" >"$work/samba/private/pattern")
if grep -rqF -f "$work/samba/private/pattern" "$work/output" "$work/samba/log"; then
    echo "FAIL: the share password shows in an output or a log"
    status=1
fi
exit $status
