#!/usr/bin/env bash
# Runs every benchmark of a build one after another and prints one table: benchmark, ratio, bound
# and verdict. Benchmarks built on bench/RatioReport.h hand over their ratios through the file named
# by KAVRO_BENCH_RATIOS; any other reports them on stdout as "ratio NAME = R (bound B)", which is
# read instead. Fails when a ratio is over its bound or a benchmark fails; the table always comes out.
# Each benchmark's own output lands in OUT_DIR (a temporary directory unless given).
set -uo pipefail
build=${1:-build}
out=${2:-}
[ -d "$build/bench" ] || { echo "no benchmarks in $build/bench (configure with KAVRO_BENCH=ON)"; exit 1; }
if [ -z "$out" ]; then
    out=$(mktemp -d)
    trap 'rm -rf "$out"' EXIT
fi
mkdir -p "$out"
export QT_QPA_PLATFORM=offscreen

rows=()
status=0
for bench in "$build"/bench/*Bench; do
    [ -x "$bench" ] || continue
    name=$(basename "$bench")
    ratios="$out/$name.ratios"
    : >"$ratios"
    echo "== $name" >&2
    KAVRO_BENCH_RATIOS="$ratios" "$bench" >"$out/$name.log" 2>&1
    code=$?
    if [ ! -s "$ratios" ]; then
        # Not through RatioReport: take the ratios it prints ("-" where it gives no bound).
        sed -nE 's/^ratio (.*) = ([0-9.]+)( \(bound ([0-9.]+)\))?.*$/\1\t\2\t\4/p' "$out/$name.log" |
            awk -F'\t' '{ print $1 "\t" $2 "\t" ($3 == "" ? "-" : $3) }' >"$ratios"
    fi
    if [ ! -s "$ratios" ]; then
        if [ "$code" -ne 0 ]; then
            rows+=("$name"$'\t'"-"$'\t'"-"$'\t'"FAILED (exit $code)")
            status=1
        else
            rows+=("$name"$'\t'"-"$'\t'"-"$'\t'"no ratio: $(tail -n 1 "$out/$name.log" | cut -c1-70)")
        fi
        continue
    fi
    while IFS=$'\t' read -r label ratio bound; do
        if [ "$ratio" = "-" ]; then
            verdict="not measured"
            status=1
        elif [ "$bound" = "-" ]; then
            verdict="no bound"
        elif awk -v r="$ratio" -v b="$bound" 'BEGIN { exit !(r <= b) }'; then
            verdict="within"
        else
            verdict="OVER"
            status=1
        fi
        rows+=("$name: $label"$'\t'"$ratio"$'\t'"$bound"$'\t'"$verdict")
    done <"$ratios"
    if [ "$code" -ne 0 ] && ! grep -q $'\tOVER$' <(printf '%s\n' "${rows[@]}" | grep "^$name: "); then
        rows+=("$name"$'\t'"-"$'\t'"-"$'\t'"FAILED (exit $code)")
        status=1
    fi
done

width=9
for row in "${rows[@]}"; do
    label=${row%%$'\t'*}
    [ ${#label} -gt "$width" ] && width=${#label}
done
printf '%-*s  %7s  %6s  %s\n' "$width" benchmark ratio bound verdict
for row in "${rows[@]}"; do
    IFS=$'\t' read -r label ratio bound verdict <<<"$row"
    printf '%-*s  %7s  %6s  %s\n' "$width" "$label" "$ratio" "$bound" "$verdict"
done
exit $status
