#!/usr/bin/env bash
# How fast smfplay --wav renders a plain piano song, beside FluidSynth's own command line
# rendering the same file with the same soundfont in the same run (fluidsynth -ni -F): the
# wall-clock time of each whole program (start, soundfont, rendering, file), the song's length
# over it (times real time), and the ratio of the two. Best of RUNS runs each.
#   wav_speed_bench.sh SMFPLAY [MINUTES=3] [RUNS=3]
set -euo pipefail
smfplay=$1 minutes=${2:-3} runs=${3:-3}
soundfont=/usr/share/sounds/sf2/TimGM6mb.sf2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# A piano piece: a melody in eighth notes over a three-note chord each half bar, 120 a minute.
/usr/bin/python3 - "$work/piano.mid" "$minutes" <<'PY'
import sys
import mido
path, minutes = sys.argv[1], float(sys.argv[2])
song = mido.MidiFile(ticks_per_beat=480)
track = mido.MidiTrack()
song.tracks.append(track)
track.append(mido.Message("program_change", program=0, time=0))
scale = [60, 62, 64, 65, 67, 69, 71, 72, 71, 69, 67, 65, 64, 62]
events = []
for eighth in range(int(minutes * 60 * 4)):
    at = eighth * 240
    events += [(at, 1, scale[eighth % len(scale)], 90), (at + 230, 0, scale[eighth % len(scale)], 0)]
    if eighth % 4 == 0:
        root = 48 + (eighth // 4) % 5
        for key in (root, root + 4, root + 7):
            events += [(at, 1, key, 70), (at + 940, 0, key, 0)]
now = 0
for at, on, key, velocity in sorted(events):
    track.append(mido.Message("note_on" if on else "note_off", note=key, velocity=velocity, time=at - now))
    now = at
song.save(path)
PY

best() {  # best wall-clock seconds of runs of the command
  local best=""
  for _ in $(seq "$runs"); do
    local start end
    start=$(date +%s%N)
    "$@" >/dev/null 2>&1
    end=$(date +%s%N)
    local s=$(( end - start ))
    if [ -z "$best" ] || [ "$s" -lt "$best" ]; then best=$s; fi
  done
  echo "$best"
}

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
