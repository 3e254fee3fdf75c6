"""Files that mido writes, loaded by our loader and read by mido: the same messages in the same
order, each due within 1 ms of mido's time for it. Usage: check_loader_with_mido.py DUMP_LOADED_SONG

mido is an independent MIDI file library. Its times (seconds, iterating a MidiFile) are exact
floating-point sums; ours are the player's whole milliseconds, so ours may be up to 1 ms behind
and never ahead. Set-tempo and end-of-track events are compared through the times only: the
loader applies the file's tempo map itself where the division is not a divisor of 480."""
import random
import subprocess
import sys
import tempfile

import mido


def make_song(path, file_type, division, seed):
    rng = random.Random(seed)
    song = mido.MidiFile(type=file_type, ticks_per_beat=division)
    conductor = mido.MidiTrack()
    conductor.append(mido.MetaMessage("track_name", name="conductor", time=0))
    conductor.append(mido.MetaMessage("time_signature", numerator=3, denominator=4, time=0))
    conductor.append(mido.MetaMessage("key_signature", key="E", time=0))
    for _ in range(25):
        conductor.append(mido.MetaMessage("set_tempo", tempo=rng.randrange(250000, 1200000),
                                          time=rng.randrange(1, division * 8)))
    conductor.append(mido.MetaMessage("marker", text="end of tempo changes", time=division))
    players = []
    for channel in range(2):
        track = mido.MidiTrack()
        track.append(mido.Message("program_change", channel=channel, program=rng.randrange(128), time=0))
        track.append(mido.Message("sysex", data=[0x43, 0x10] + [rng.randrange(128) for _ in range(96)],
                                  time=rng.randrange(division)))
        for n in range(150):
            gap = rng.choice([0, 1, rng.randrange(division // 3 + 1), rng.randrange(division * 2)])
            kind = rng.randrange(10)
            if kind == 0:
                track.append(mido.Message("pitchwheel", channel=channel, pitch=rng.randrange(-8192, 8192), time=gap))
            elif kind == 1:
                track.append(mido.Message("control_change", channel=channel, control=7, value=rng.randrange(128), time=gap))
            elif kind == 2:
                track.append(mido.MetaMessage("text", text=f"note {n}", time=gap))
            else:
                note = rng.randrange(40, 90)
                track.append(mido.Message("note_on", channel=channel, note=note, velocity=rng.randrange(1, 128), time=gap))
                track.append(mido.Message("note_off", channel=channel, note=note, velocity=0, time=rng.randrange(division)))
        players.append(track)
    if file_type == 0:
        song.tracks.append(mido.merge_tracks([conductor] + players))
    else:
        song.tracks.extend([conductor] + players)
    song.save(path)


def mido_messages(path):
    """(seconds, kind, bytes) for every message mido reads, in its playing order."""
    out = []
    now = 0.0
    for message in mido.MidiFile(path):
        now += message.time
        if message.is_meta:
            if message.type not in ("set_tempo", "end_of_track"):
                out.append((now, "meta", message.type))
        elif message.type == "sysex":
            out.append((now, "sysex", bytes(message.bytes())))
        else:
            out.append((now, "channel", bytes(message.bytes())))
    return out


META_NAMES = {0x01: "text", 0x03: "track_name", 0x06: "marker", 0x58: "time_signature", 0x59: "key_signature"}


def loaded_messages(tool, path):
    result = subprocess.run([tool, path], capture_output=True, text=True)
    if result.returncode != 0:
        raise SystemExit(f"{path}: the loader refused it: {result.stderr.strip()}")
    out = []
    for line in result.stdout.splitlines():
        due, kind, *rest = line.split()
        if kind == "meta":
            kind_byte = int(rest[0], 16)
            if kind_byte in (0x51, 0x2F):
                continue
            out.append((int(due), "meta", META_NAMES.get(kind_byte, hex(kind_byte))))
        else:
            out.append((int(due), kind, bytes(int(x, 16) for x in rest)))
    return out


def compare(name, theirs, ours):
    problems = []
    if len(theirs) != len(ours):
        problems.append(f"{len(ours)} messages loaded, mido reads {len(theirs)}")
    worst = 0.0
    for i, (t, o) in enumerate(zip(theirs, ours)):
        if t[1:] != o[1:]:
            problems.append(f"message {i}: loaded {o[1:]}, mido reads {t[1:]}")
            break
        behind = t[0] * 1000.0 - o[0]
        worst = max(worst, abs(behind))
        if not -1e-6 < behind < 1.0:
            problems.append(f"message {i} ({o[1]}): due at {o[0]} ms, mido has {t[0] * 1000.0:.3f} ms")
            break
    print(f"{name}: {len(ours)} messages, {theirs[-1][0]:.1f} s, largest difference {worst:.3f} ms"
          + ("" if not problems else " -- " + "; ".join(problems)))
    return not problems


def main():
    tool = sys.argv[1]
    ok = True
    with tempfile.TemporaryDirectory() as folder:
        seed = 1
        for file_type in (0, 1):
            for division in (96, 384, 960):
                path = f"{folder}/type{file_type}_{division}.mid"
                make_song(path, file_type, division, seed)
                seed += 1
                ok &= compare(path.rsplit("/", 1)[1], mido_messages(path), loaded_messages(tool, path))
    sys.exit(0 if ok else 1)


main()
