"""The song smfplay's end-to-end tests play, written and read by mido (a MIDI library nobody
here wrote), and the check of what a receiver heard against mido's own reading of it.

    smfplay_song.py write FILE                    writes the song
    smfplay_song.py check LOG FILE START_SECONDS  checks the receiver's log
    smfplay_song.py notes FILE START_SECONDS      prints how many note-ons play from the start on

The song: format 1, two tracks, 480 ticks a quarter; a program change on each track, a 100-byte
system exclusive, notes on two channels, a pitch bend, and the tempo doubling at one second.
Expected in the log: the player's reset, then before the start position only the chased
messages (controllers, programs, pitch bends, system exclusive) at once, then every message from
the start on at its time minus the start, then the release at the end; byte for byte, in order,
each within one JACK period and 10 ms of its due time counted from the first message after the
reset. The times are the receiver's frame stamps, which hold only while the server loses no
cycles: check exits 3 when only they missed (the calling script looks for late cycles), 1 when
anything else did.
"""
import sys

import mido

PERIOD_MS = 256 / 48000 * 1000
TOLERANCE_MS = PERIOD_MS + 10
RESET = [bytes([0xB0 | c, n, 0]) for c in range(16) for n in (120, 123, 64)]
RELEASE = [bytes([0xB0 | c, n, 0]) for c in range(16) for n in (123, 64)]
SYSEX_DATA = [0x7D] + [i & 0x7F for i in range(97)]  # 98 bytes between F0 and F7


def write(path):
    song = mido.MidiFile(type=1, ticks_per_beat=480)
    first, second = mido.MidiTrack(), mido.MidiTrack()
    song.tracks += [first, second]
    first += [
        mido.MetaMessage("set_tempo", tempo=500000, time=0),
        mido.Message("program_change", channel=0, program=19, time=0),
        mido.Message("sysex", data=SYSEX_DATA, time=0),
        mido.Message("note_on", channel=0, note=60, velocity=100, time=0),
        mido.Message("note_off", channel=0, note=60, velocity=64, time=480),      # 0.5 s
        mido.Message("note_on", channel=0, note=64, velocity=100, time=480),      # 1.0 s
        mido.MetaMessage("set_tempo", tempo=250000, time=0),                      # twice as fast
        mido.Message("note_off", channel=0, note=64, velocity=64, time=480),      # 1.25 s
    ]
    second += [
        mido.Message("program_change", channel=1, program=40, time=0),
        mido.Message("note_on", channel=1, note=67, velocity=90, time=240),       # 0.25 s
        mido.Message("note_off", channel=1, note=67, velocity=0, time=480),       # 0.75 s
        mido.Message("pitchwheel", channel=1, pitch=1000, time=480),              # 1.125 s
        mido.Message("note_on", channel=1, note=72, velocity=90, time=480),       # 1.375 s
        mido.Message("note_off", channel=1, note=72, velocity=0, time=240),       # 1.5 s
    ]
    song.save(path)


def song_messages(path):
    """(seconds, bytes) of every message mido plays from the file, meta events left out."""
    at, out = 0.0, []
    for message in mido.MidiFile(path):
        at += message.time
        if not message.is_meta:
            out.append((at, bytes(message.bytes())))
    return out


def chase(messages):
    """What a start sends for the part before it: the system exclusive messages in order, then
    channel by channel the last program, the last value of each controller and the last bend."""
    sysex, programs, controllers, bends = [], {}, {}, {}
    for data in messages:
        kind, channel = data[0] & 0xF0, data[0] & 0x0F
        if data[0] == 0xF0:
            sysex.append(data)
        elif kind == 0xC0:
            programs[channel] = data
        elif kind == 0xB0:
            controllers[(channel, data[1])] = data
        elif kind == 0xE0:
            bends[channel] = data
    out = list(sysex)
    for channel in range(16):
        out += [programs[channel]] if channel in programs else []
        out += [controllers[key] for key in sorted(controllers) if key[0] == channel]
        out += [bends[channel]] if channel in bends else []
    return out


def check(log_path, song_path, start):
    expected = [(0.0, data) for data in chase([data for at, data in song_messages(song_path) if at < start])]
    expected += [(at - start, data) for at, data in song_messages(song_path) if at >= start]
    with open(log_path) as log:
        heard = [(int(stamp) / 1000.0, bytes.fromhex(data))
                 for stamp, _, data in (line.partition(":") for line in log if line.strip())]
    wanted = RESET + [data for _, data in expected] + RELEASE
    if [data for _, data in heard] != wanted:
        print("FAIL: heard %d messages, expected %d:" % (len(heard), len(wanted)))
        for i, (_, data) in enumerate(heard):
            want = wanted[i].hex(" ") if i < len(wanted) else "-"
            print("  %3d  %-24s expected %s" % (i, data[:8].hex(" "), want[:24]))
        return 1
    played = heard[len(RESET):len(RESET) + len(expected)]
    sysex = ", ".join("%d" % len(d) for _, d in played if d[0] == 0xF0) or "none"
    print("heard the reset, %d messages byte for byte (system exclusive of %s bytes, whole), then"
          " the release" % (len(played), sysex))
    failed = False
    print("  due ms   heard ms   error ms  message")
    for (due, data), (ms, _) in zip(expected, played):
        error = (ms - played[0][0]) - (due - expected[0][0]) * 1000
        bad = abs(error) > TOLERANCE_MS
        failed |= bad
        print("  %6.1f  %9.2f  %+9.2f  %s%s" % (due * 1000, ms - played[0][0], error, data[:6].hex(" "),
                                                 "  <-- FAIL" if bad else ""))
    print("tolerance: +-%.2f ms (one period %.2f ms + 10 ms)" % (TOLERANCE_MS, PERIOD_MS))
    return 3 if failed else 0


def notes(path, start):
    """The note-ons a playback from start sends: the ones at or after it."""
    return sum(1 for at, data in song_messages(path) if data[0] & 0xF0 == 0x90 and at >= start - 1e-9)


if __name__ == "__main__":
    if sys.argv[1] == "write":
        write(sys.argv[2])
        sys.exit(0)
    if sys.argv[1] == "notes":
        print(notes(sys.argv[2], float(sys.argv[3])))
        sys.exit(0)
    sys.exit(check(sys.argv[2], sys.argv[3], float(sys.argv[4])))
