#!/usr/bin/python3
"""The song smfrec's end-to-end test plays, and the judge of what smfrec recorded (order and
bytes, not timing).
  smfrec_song.py write SONG            writes the song (format 1: tempo track, music track)
  smfrec_song.py compare SONG TAKE     the take holds the song's messages in order, with only the
                                       player's own silencing around them
  smfrec_song.py merged SONG MERGED    format 1: the song's tracks as they were, then a track
                                       holding the song's messages in order
  smfrec_song.py gone TAKE             at least two notes, every note ended
"""
import sys

import mido

# What the player sends of its own before and after a song: all sound off, reset controllers,
# all notes off and sustain off, on every channel.
PLAYER_OWN = {120, 121, 123, 64}


def write(path):
    song = mido.MidiFile(type=1, ticks_per_beat=480)
    tempo, music = mido.MidiTrack(), mido.MidiTrack()
    song.tracks += [tempo, music]
    tempo.append(mido.MetaMessage("set_tempo", tempo=400000, time=0))
    music.append(mido.Message("program_change", channel=2, program=19, time=0))
    music.append(mido.Message("sysex", data=[(i * 7) % 128 for i in range(1000)], time=10))
    for i in range(24):
        channel = i % 4
        music.append(mido.Message("note_on", channel=channel, note=48 + i, velocity=40 + i, time=60))
        music.append(mido.Message("control_change", channel=channel, control=7, value=100 - i, time=0))
        music.append(mido.Message("pitchwheel", channel=channel, pitch=i * 300 - 4000, time=20))
        music.append(mido.Message("polytouch", channel=channel, note=48 + i, value=i, time=10))
        music.append(mido.Message("aftertouch", channel=channel, value=i * 3, time=10))
        music.append(mido.Message("note_off", channel=channel, note=48 + i, velocity=64, time=40))
    song.save(path)


def messages(track_or_file):
    return [m for m in track_or_file if not m.is_meta]


def song_messages(path):
    return messages(mido.merge_tracks(mido.MidiFile(path).tracks))


def same(a, b):
    return a.bytes() == b.bytes()


def check_run(song, take, what):
    wanted = [m.bytes() for m in song]
    got = [m.bytes() for m in take]
    for start in range(len(got) - len(wanted) + 1):
        if got[start:start + len(wanted)] == wanted:
            others = got[:start] + got[start + len(wanted):]
            strays = [m for m in others if not (m[0] & 0xF0 == 0xB0 and m[1] in PLAYER_OWN and m[2] == 0)]
            if strays:
                print("FAIL: %s holds messages the song did not send: %s" % (what, strays[:5]))
                return False
            print("%s: the song's %d messages in order, %d of the player's own around them"
                  % (what, len(wanted), len(others)))
            return True
    print("FAIL: %s does not hold the song's %d messages in order (%d recorded)" % (what, len(wanted), len(got)))
    for i, (a, b) in enumerate(zip(wanted, [g for g in got if not (g[0] & 0xF0 == 0xB0 and g[1] in PLAYER_OWN)])):
        if a != b:
            print("  first difference at song message %d: sent %s, recorded %s" % (i, a[:8], b[:8]))
            break
    return False


def main():
    what = sys.argv[1]
    if what == "write":
        write(sys.argv[2])
        return 0
    if what == "compare":
        take = mido.MidiFile(sys.argv[3])
        if take.type != 0 or take.ticks_per_beat != 480 or len(take.tracks) != 1:
            print("FAIL: not a format 0 file of 480 ticks a quarter: type %d, %d ticks, %d tracks"
                  % (take.type, take.ticks_per_beat, len(take.tracks)))
            return 1
        return 0 if check_run(song_messages(sys.argv[2]), messages(take.tracks[0]), "the take") else 1
    if what == "merged":
        song = mido.MidiFile(sys.argv[2])
        merged = mido.MidiFile(sys.argv[3])
        if merged.type != 1 or len(merged.tracks) != len(song.tracks) + 1 or merged.ticks_per_beat != song.ticks_per_beat:
            print("FAIL: merged file: type %d, %d tracks, %d ticks" % (merged.type, len(merged.tracks), merged.ticks_per_beat))
            return 1
        for i, track in enumerate(song.tracks):
            if [m.bytes() if not m.is_meta else (m.type, m.time) for m in track] != \
               [m.bytes() if not m.is_meta else (m.type, m.time) for m in merged.tracks[i]]:
                print("FAIL: the song's track %d changed in the merged file" % i)
                return 1
        return 0 if check_run(song_messages(sys.argv[2]), messages(merged.tracks[-1]), "the merged take") else 1
    if what == "gone":
        take = messages(mido.MidiFile(sys.argv[2]).tracks[0])
        held = {}
        ons = 0
        for m in take:
            if m.type == "note_on" and m.velocity > 0:
                held[(m.channel, m.note)] = True
                ons += 1
            elif m.type in ("note_off", "note_on"):
                held.pop((m.channel, m.note), None)
        print("the take cut short: %d note-ons, %d notes left sounding" % (ons, len(held)))
        return 0 if ons >= 2 and not held else 1
    return 2


sys.exit(main())
