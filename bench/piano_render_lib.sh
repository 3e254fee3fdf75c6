# What the rendering benchmarks share, sourced by them after smfplay, minutes and runs are set:
# the soundfont, a scratch folder, a plain piano song of the minutes asked as $work/piano.mid, and
# best, the best wall-clock nanoseconds of runs of a command.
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

