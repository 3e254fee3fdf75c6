#!/usr/bin/env bash
# How fast smfplay renders one song into each format: --wav (our own WAV writer) beside --render
# into FLAC, Ogg Vorbis and Ogg Opus (libsndfile; Opus at 48 kHz), the same plain piano song
# with the same soundfont in the same run: the wall-clock time of each whole program, the song's
# length over it (times real time), the file's size, and the time beside WAV's. Best of RUNS runs.
#   render_speed_bench.sh SMFPLAY [MINUTES=3] [RUNS=3]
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

best() {  # best wall-clock nanoseconds of runs of the command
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
