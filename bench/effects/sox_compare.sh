#!/usr/bin/env bash
# Compares the effects' algorithms with sox's overdrive, phaser and echo on the same generated
# 60 s stereo WAV at 44.1 kHz: CPU ns per stereo frame of each, and each effect's cost as a ratio
# of its sox peer's, in one run. Both sides are CPU time, so a loaded machine skews neither.
# Usage: sox_compare.sh <effects_bench>
set -euo pipefail
bench=${1:?usage: sox_compare.sh <effects_bench>}
[ -x "$bench" ] || { echo "sox_compare.sh: $bench is not an executable" >&2; exit 1; }
command -v sox >/dev/null || { echo "sox is not installed (scripts/bootstrap installs it)" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
frames=$((60 * 44100))

sox -n -r 44100 -c 2 -b 16 "$work/in.wav" synth 60 sine 220 sine 330 remix 1v0.5,2v0.2 2v0.5,1v0.2
sox "$work/in.wav" -t f32 -e floating-point "$work/in.f32"

# CPU seconds (user + system) of a sox run over the file, the least of five.
cpu() {
    local best="" t
    for _ in 1 2 3 4 5; do
        t=$( { TIMEFORMAT='%U %S'; time sox "$work/in.wav" -t null - "$@" 2>/dev/null; } 2>&1 |
            awk '{ printf "%.6f", $1 + $2 }')
        if [ -z "$best" ] || awk -v t="$t" -v b="$best" 'BEGIN { exit !(t < b) }'; then best=$t; fi
    done
    echo "$best"
}
# ns per frame of an effect: its run less the run that only reads the file.
base=$(cpu)
sox_ns() { awk -v t="$(cpu "$@")" -v b="$base" -v n="$frames" 'BEGIN { printf "%.1f", (t - b) * 1e9 / n }'; }
sox_overdrive=$(sox_ns overdrive 20 20)
sox_phaser=$(sox_ns phaser 0.8 0.74 3 0.4 0.5 -t)
sox_echo=$(sox_ns echo 0.8 0.9 500 0.5 250 0.3)

# The algorithms on the same samples; the frame counter is CPU seconds per frame.
LUMETRA_BENCH_INPUT="$work/in.f32" "$bench" --benchmark_min_time=1 --benchmark_repetitions=3 \
    --benchmark_report_aggregates_only=true --benchmark_format=csv >"$work/bench.csv" 2>/dev/null
ours() {
    awk -F, -v name="\"BM_$1_median\"" '$1 == name { printf "%.1f", $NF * 1e9; found = 1 }
        END { if (!found) exit 1 }' "$work/bench.csv" ||
        { echo "sox_compare.sh: the benchmark gave no median for BM_$1" >&2; exit 1; }
}
row() {
    awk -v a="$1" -v o="$2" -v p="$3" -v s="$4" \
        'BEGIN { printf "  %-10s %9.1f   %-10s %9.1f   %5.2fx\n", a, o, p, s, o / s }'
}
echo "CPU ns per stereo frame, 60 s at 44.1 kHz (sox after the $base s of only reading the file):"
echo "  Lumetra           ns   sox               ns   ratio"
row Overdrive "$(ours Overdrive)" overdrive "$sox_overdrive"
row Phaser "$(ours Phaser)" phaser "$sox_phaser"
row Twindelay "$(ours Twindelay)" echo "$sox_echo"
echo "Each against its double-precision reference (same run):"
for effect in Overdrive PhaserCores Twindelay; do
    row "$effect" "$(ours "$effect")" reference "$(ours "${effect}Reference")"
done
