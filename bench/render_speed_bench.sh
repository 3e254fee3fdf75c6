#!/usr/bin/env bash
# How fast smfplay renders one song into each format: --wav (our own WAV writer) beside --render
# into FLAC, Ogg Vorbis and Ogg Opus (libsndfile; Opus at 48 kHz), the same plain piano song
# with the same soundfont in the same run: the wall-clock time of each whole program, the song's
# length over it (times real time), the file's size, and the time beside WAV's. Best of RUNS runs.
#   render_speed_bench.sh SMFPLAY [MINUTES=3] [RUNS=3]
set -euo pipefail
smfplay=$1 minutes=${2:-3} runs=${3:-3}
source "$(dirname "$0")/piano_render_lib.sh"
song_s=$(/usr/bin/python3 -c "import mido, sys; print(mido.MidiFile(sys.argv[1]).length)" "$work/piano.mid")
echo "song: ${song_s} s of piano; best of $runs runs each, whole program"
wav_ns=""
for format in wav flac ogg opus; do
  out="$work/out.$format"
  if [ "$format" = wav ]; then
    ns=$(best "$smfplay" --wav "$out" --soundfont "$soundfont" "$work/piano.mid")
    wav_ns=$ns
    how="--wav"
  else
    ns=$(best "$smfplay" --render "$out" --soundfont "$soundfont" "$work/piano.mid")
    how="--render .$format"
  fi
  bytes=$(stat -c %s "$out")
  awk -v h="$how" -v n="$ns" -v w="$wav_ns" -v s="$song_s" -v b="$bytes" 'BEGIN {
    printf "  %-16s %8.3f s  %5.0f times real time  %9.1f KiB  %5.2f times as long as --wav\n",
           h, n / 1e9, s / (n / 1e9), b / 1024, n / w
  }'
done
