#!/bin/sh
# A clip whose audio stream is not announced up front: no metadata, no audio header packet, and
# its first audio packet lies past the 90 s a reader analyses before playing, so the stream only
# appears while the file is read. 100 one-second key frames of 32x32 video, audio at 95-97 s.
set -e
cd "$(dirname "$0")"
ffmpeg -y -v error -f lavfi -i "color=red:s=32x32:r=1:d=100" \
  -itsoffset 95 -f lavfi -i "sine=f=440:d=2:sample_rate=11025" \
  -c:v libx264 -g 1 -pix_fmt yuv420p -bitexact -c:a adpcm_swf -ar 11025 -ac 1 \
  -flvflags no_metadata -f flv late-audio.flv
