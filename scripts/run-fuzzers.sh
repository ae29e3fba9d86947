#!/usr/bin/env bash
# Runs every fuzz target of a KAVRO_FUZZ build for the given number of seconds, all at once,
# starting from the seeds in tests/fuzz/corpus/<target>/. Fails when any target finds a crash.
set -uo pipefail
build=${1:?usage: run-fuzzers.sh BUILD_DIR [SECONDS]}
seconds=${2:-60}
root=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

pids=()
names=()
for fuzzer in "$build"/fuzz/Fuzz*; do
    [ -x "$fuzzer" ] || continue
    name=$(basename "$fuzzer")
    mkdir -p "$work/$name/corpus" "$work/$name/artifacts"
    if [ -d "$root/tests/fuzz/corpus/$name" ]; then
        cp -r "$root/tests/fuzz/corpus/$name/." "$work/$name/corpus/"
    fi
    QT_QPA_PLATFORM=offscreen "$fuzzer" -max_total_time="$seconds" -rss_limit_mb=2048 -timeout=10 \
        -artifact_prefix="$work/$name/artifacts/" "$work/$name/corpus" >"$work/$name/log" 2>&1 &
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
        status=1
    fi
done
exit $status
