#!/bin/sh
# Regenerates the AC-3 fixtures (a few frames each of a sine per channel).
set -e
cd "$(dirname "$0")"
enc() { # name rate layout bitrate
    ffmpeg -v error -y -f lavfi -i "sine=frequency=440:sample_rate=$2:duration=0.1" \
        -af "aformat=channel_layouts=$3" -c:a ac3 -b:a "$4" -f ac3 "$1.ac3"
}
enc mono48 48000 mono 96k
enc stereo441 44100 stereo 192k
enc c3032 32000 3.0 32k
enc quad48 48000 quad 256k
enc five48 48000 5.0 384k
enc five1_48 48000 5.1 448k
enc two1_441 44100 2.1 128k
dd if=stereo441.ac3 of=stereo441-swab.ac3 conv=swab status=none
