#!/usr/bin/python3
"""Figures of the recorder's benchmark (bench/recorder_bench.sh), from the files it made.
  recorder_bench.py song PATH              writes the round trip's song: 200 note messages at
                                           uneven gaps (20 to 150 ms)
  recorder_bench.py round SONG TAKE TEMPO  each song message against its recorded time
  recorder_bench.py flood TAKE SENT        messages recorded against messages sent
  recorder_bench.py sysex TAKE BYTES       the long system exclusive message, whole or not
"""
import random
import sys

import mido


def song(path):
    f = mido.MidiFile(type=0, ticks_per_beat=480)
    t = mido.MidiTrack()
    f.tracks.append(t)
    t.append(mido.MetaMessage("set_tempo", tempo=500000, time=0))
    rng = random.Random(27)
    for i in range(100):
        gap_ms = rng.randint(20, 150)
        t.append(mido.Message("note_on", note=40 + i % 40, velocity=100, time=round(gap_ms * 480 / 500)))
        gap_ms = rng.randint(20, 150)
        t.append(mido.Message("note_off", note=40 + i % 40, velocity=0, time=round(gap_ms * 480 / 500)))
    f.save(path)


def timed(path, tempo_us):
    """(ms, bytes) of every channel message, at the file's own tempo."""
    out, ms = [], 0.0
    f = mido.MidiFile(path)
    for m in mido.merge_tracks(f.tracks):
        ms += m.time * tempo_us / f.ticks_per_beat / 1000.0
        if not m.is_meta:
            out.append((ms, m.bytes()))
    return out


def round_trip(song_path, take_path, bpm):
    sent = timed(song_path, 500000)
    got = [g for g in timed(take_path, 60000000 / float(bpm)) if g[1][0] & 0xF0 in (0x80, 0x90)]
    sent_bytes, got_bytes = [s[1] for s in sent], [g[1] for g in got]
    start = next((i for i in range(len(got_bytes) - len(sent_bytes) + 1)
                  if got_bytes[i:i + len(sent_bytes)] == sent_bytes), None)
    if start is None:
        print("round trip: the take does not hold the song's %d messages in order" % len(sent))
        return 1
    diffs = [got[start + i][0] - s[0] for i, s in enumerate(sent)]
    offset = sorted(diffs)[len(diffs) // 2]
    errors = sorted(abs(d - offset) for d in diffs)
    tick_ms = 60000.0 / float(bpm) / 480
    print("round trip: %d messages in order; recorded minus sent: constant %.2f ms (where the song began in the take, latency included);"
          % (len(sent), offset))
    print("  beyond it: median %.3f ms, p99 %.3f ms, max %.3f ms; %d of %d more than 1 ms off (a tick is %.3f ms)"
          % (errors[len(errors) // 2], errors[min(len(errors) - 1, int(len(errors) * 0.99))], errors[-1],
             sum(e > 1.0 for e in errors), len(errors), tick_ms))
    return 0


def flood(take_path, sent):
    got = [m for m in mido.MidiFile(take_path).tracks[0] if not m.is_meta]
    in_order = all(m.bytes()[0] & 0xF0 in (0x80, 0x90) for m in got)
    print("flood: %d sent, %d recorded, %d lost; all note messages: %s" % (sent, len(got), sent - len(got), in_order))
    return 0


def sysex(take_path, size):
    got = [m for m in mido.MidiFile(take_path).tracks[0] if m.type == "sysex"]
    expected = [i % 128 for i in range(1, size - 1)]
    whole = len(got) == 1 and list(got[0].data) == expected
    print("system exclusive of %d bytes: %d recorded, whole: %s" % (size, len(got), whole))
    return 0


what = sys.argv[1]
if what == "song":
    song(sys.argv[2])
elif what == "round":
    sys.exit(round_trip(sys.argv[2], sys.argv[3], sys.argv[4]))
elif what == "flood":
    sys.exit(flood(sys.argv[2], int(sys.argv[3])))
elif what == "sysex":
    sys.exit(sysex(sys.argv[2], int(sys.argv[3])))
