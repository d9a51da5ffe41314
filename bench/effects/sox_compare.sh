#!/usr/bin/env bash
# Compares the effects' algorithms with sox's overdrive, phaser and echo on the same generated
# 60 s stereo WAV at 44.1 kHz: ns per stereo frame each. Usage: sox_compare.sh <effects_bench>
set -euo pipefail
bench=$1
command -v sox >/dev/null || { echo "sox is not installed (scripts/bootstrap installs it)"; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
frames=$((60 * 44100))

sox -n -r 44100 -c 2 -b 16 "$work/in.wav" synth 60 sine 220 sine 330 remix 1v0.5,2v0.2 2v0.5,1v0.2
sox "$work/in.wav" -t f32 -e floating-point "$work/in.f32"

# Seconds of a sox run, best of three.
best() {
    local best=""
    for _ in 1 2 3; do
        local start end t
        start=$(date +%s.%N)
        sox "$work/in.wav" -t null - "$@" 2>/dev/null
        end=$(date +%s.%N)
        t=$(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.6f", b - a }')
        if [ -z "$best" ] || awk -v t="$t" -v b="$best" 'BEGIN { exit !(t < b) }'; then best=$t; fi
    done
    echo "$best"
}
base=$(best)
ns() { awk -v t="$1" -v b="$base" -v n="$frames" 'BEGIN { printf "%.1f", (t - b) * 1e9 / n }'; }
echo "sox (ns per stereo frame, after the $base s of reading the file):"
echo "  overdrive  $(ns "$(best overdrive 20 20)")"
echo "  phaser     $(ns "$(best phaser 0.8 0.74 3 0.4 0.5 -t)")"
echo "  echo       $(ns "$(best echo 0.8 0.9 500 0.5 250 0.3)")"

echo "Lumetra effects on the same input:"
LUMETRA_BENCH_INPUT="$work/in.f32" "$bench" --benchmark_min_time=1 --benchmark_counters_tabular=true
