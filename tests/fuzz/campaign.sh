#!/usr/bin/env bash
# A long fuzzing campaign on the targets of a KOV_FUZZ build, one target after the other.
#   tests/fuzz/campaign.sh <build dir> <seconds per target> [jobs] [target...]
# Each target runs <jobs> processes (default 2) that share what they find in
# <build dir>/tests/fuzz/found/<target>; logs and any crashing input land in
# <build dir>/tests/fuzz/campaign/<target>/. Prints each target's last status line.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "$1" && pwd)
seconds=$2
jobs=${3:-2}
shift $(( $# < 3 ? $# : 3 ))
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(ReplyText SoapMessage CsvColumnReader SegmentLoaders Import UnZip)

for target in "${targets[@]}"; do
    work=$build/tests/fuzz/campaign/$target
    found=$build/tests/fuzz/found/$target
    mkdir -p "$work" "$found"
    (
        cd "$work"
        "$build/bin/fuzz_$target" -jobs="$jobs" -workers="$jobs" -max_total_time="$seconds" \
            -timeout=10 -rss_limit_mb=2048 -max_len=16384 -print_final_stats=1 \
            -artifact_prefix="$work/" "$found" "$here/corpus/$target" >/dev/null 2>&1 || true
    )
    for log in "$work"/fuzz-*.log; do
        echo "$target $(basename "$log"): $(grep -E '^#[0-9]+' "$log" | tail -1)"
        grep -hE 'ERROR|Invariant broken|runtime error' "$log" | head -3 || true
        grep -h 'stat::number_of_executed_units' "$log" || true
    done
done
