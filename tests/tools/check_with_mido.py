"""Reads back the writer's files with mido, an independent MIDI file library, and compares the
messages with what was composed. Usage: check_with_mido.py WRITE_SAMPLE_SONGS"""
import subprocess
import sys
import tempfile

import mido


def messages(path):
    song = mido.MidiFile(path)  # raises on a malformed file
    assert song.type == 0, song.type
    assert song.ticks_per_beat == 480, song.ticks_per_beat
    assert len(song.tracks) == 1
    return [(m.time, m.bytes() if not m.is_meta else (m.type, getattr(m, "tempo", None)))
            for m in song.tracks[0]]


def note(key, ticks):
    return [(0, [0x90, key, 127]), (ticks, [0x80, key, 127])]


EXPECTED = {
    "demo.mid": note(60, 480) + note(62, 480) + note(64, 1920)
    + [(0, ("set_tempo", 5000000))]
    + note(60, 48) + note(62, 48) + note(64, 192)
    + [(0, ("end_of_track", None))],
    "mixed.mid": [
        (0, [0xC9, 5]),
        (0, [0xB1, 7, 100]),
        (16384, [0x92, 64, 1]),
        (0, ("set_tempo", 600000)),  # 600000 / 480 x 480: exact when dividing first
        (0x0FFFFFFF, [0xEF, 0, 64]),
        (0, [0xD3, 99]),
        (0, [0xA4, 60, 30]),
        (100, ("end_of_track", None)),
    ],
    "sysex.mid": [
        (0, [0xF0, 0x7E, 0x7F, 0x09, 0x01, 0xF7]),
        (10, [0xF0] + list(range(98)) + [0xF7]),
    ] + note(60, 480) + [(0, ("end_of_track", None))],
}


def main():
    with tempfile.TemporaryDirectory() as folder:
        subprocess.run([sys.argv[1], folder], check=True)
        failures = 0
        for name, expected in EXPECTED.items():
            got = messages(f"{folder}/{name}")
            if got != expected:
                failures += 1
                print(f"{name}: read back\n  {got}\nexpected\n  {expected}")
            else:
                print(f"{name}: {len(got)} messages as composed")
    sys.exit(1 if failures else 0)


main()
