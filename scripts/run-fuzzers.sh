#!/usr/bin/env bash
# Runs every fuzz target of a KAVRO_FUZZ build for the given number of seconds, all at once,
# starting from the seeds in tests/fuzz/corpus/<target>/. Fails when any target finds a crash; the
# input that caused it stays in BUILD_DIR/fuzz-artifacts/<target>/, and its path and base64 go to the log
# (a CI log is often all there is of a run).
set -uo pipefail
build=${1:?usage: run-fuzzers.sh BUILD_DIR [SECONDS]}
seconds=${2:-60}
root=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
artifacts=$(cd "$build" && pwd)/fuzz-artifacts

pids=()
names=()
for fuzzer in "$build"/fuzz/Fuzz*; do
    [ -x "$fuzzer" ] || continue
    name=$(basename "$fuzzer")
    rm -rf "${artifacts:?}/$name" # what an earlier run found
    mkdir -p "$work/$name/corpus" "$artifacts/$name"
    if [ -d "$root/tests/fuzz/corpus/$name" ]; then
        cp -r "$root/tests/fuzz/corpus/$name/." "$work/$name/corpus/"
    fi
    QT_QPA_PLATFORM=offscreen "$fuzzer" -max_total_time="$seconds" -rss_limit_mb=2048 -timeout=10 \
        -artifact_prefix="$artifacts/$name/" "$work/$name/corpus" >"$work/$name/log" 2>&1 &
    pids+=($!)
    names+=("$name")
done
[ ${#pids[@]} -gt 0 ] || { echo "no fuzz targets in $build/fuzz"; exit 1; }

status=0
for i in "${!pids[@]}"; do
    if wait "${pids[$i]}"; then
        echo "fuzz ${names[$i]}: clean ($(grep -ao 'Done [0-9]* runs in [0-9]* second(s)' "$work/${names[$i]}/log" | tail -n 1))"
    else
        echo "fuzz ${names[$i]}: FAILED"
        tail -n 60 "$work/${names[$i]}/log"
        for input in "$artifacts/${names[$i]}"/*; do
            [ -f "$input" ] || continue
            echo "fuzz ${names[$i]}: input kept in $input"
            echo "fuzz ${names[$i]}: its base64: $(base64 -w 0 "$input")"
        done
        status=1
    fi
done
exit $status
