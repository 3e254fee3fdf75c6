#!/usr/bin/env bash
# How fast smfplay --wav renders a plain piano song, beside FluidSynth's own command line
# rendering the same file with the same soundfont in the same run (fluidsynth -ni -F): the
# wall-clock time of each whole program (start, soundfont, rendering, file), the song's length
# over it (times real time), and the ratio of the two. Best of RUNS runs each.
#   wav_speed_bench.sh SMFPLAY [MINUTES=3] [RUNS=3]
set -euo pipefail
smfplay=$1 minutes=${2:-3} runs=${3:-3}
source "$(dirname "$0")/piano_render_lib.sh"
ours_ns=$(best "$smfplay" --wav "$work/ours.wav" --soundfont "$soundfont" "$work/piano.mid")
theirs_ns=$(best fluidsynth -ni -F "$work/theirs.wav" -r 44100 "$soundfont" "$work/piano.mid")
song_s=$(/usr/bin/python3 -c "import mido, sys; print(mido.MidiFile(sys.argv[1]).length)" "$work/piano.mid")
ours_len=$(soxi -D "$work/ours.wav") theirs_len=$(soxi -D "$work/theirs.wav")
notes=$(/usr/bin/python3 -c "import mido, sys; print(sum(m.type == 'note_on' for m in mido.merge_tracks(mido.MidiFile(sys.argv[1]).tracks)))" "$work/piano.mid")

awk -v o="$ours_ns" -v t="$theirs_ns" -v s="$song_s" -v ol="$ours_len" -v tl="$theirs_len" -v n="$notes" -v r="$runs" 'BEGIN {
  printf "song: %.1f s of piano, %d notes; best of %d runs each, whole program\n", s, n, r
  printf "  smfplay --wav      %8.3f s  (%.1f s of sound, %5.0f times real time)\n", o / 1e9, ol, s / (o / 1e9)
  printf "  fluidsynth -ni -F  %8.3f s  (%.1f s of sound, %5.0f times real time)\n", t / 1e9, tl, s / (t / 1e9)
  printf "  smfplay takes %.2f times as long as fluidsynth -F\n", o / t
}'
