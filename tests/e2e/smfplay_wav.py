"""smfplay --wav: a known piano song rendered without waiting, heard by aubio beside FluidSynth's
own command-line rendering of the same file, and the release tail after the last note.

    smfplay_wav.py SMFPLAY

aubio hears each onset a few milliseconds late, by an amount that depends on the note; that
delay is measured note by note on the reference rendering (fluidsynth -F) and taken out. Each
onset must then lie within 2 ms of its exact time in the file, apart from one constant offset
between the two renderers, itself within 2 ms. After the last note-off the sound must go on (the
release and the reverb) and then end within the tail's limit; two files in a row follow each
other in the one WAV file. Prints the onsets, the tail and the rendering's speed.
"""
import array
import os
import resource
import statistics
import subprocess
import sys
import tempfile
import time
import wave

import mido

SOUNDFONT = "/usr/share/sounds/sf2/TimGM6mb.sf2"
TOLERANCE_MS = 2.0
TEMPO = 500000
# Note-on ticks (480 a quarter, 1.0417 ms a tick): whole and fractional milliseconds, 150 ms of
# silence first so that the first onset is heard.
ONS = [144, 624, 864, 1024, 1184, 1344, 1824, 2304, 2464, 2624, 2784, 3264]
KEYS = [60, 64, 67, 72, 71, 69, 67, 65, 64, 62, 60, 48]
LENGTH = 120
# A string note under the last piano note ends with the song: its release (some hundreds of
# milliseconds) must be heard after the end, as it would be if the song went on.
STRINGS = 48


def ms(ticks):
    return ticks * TEMPO / 480 / 1000


def write_song(path):
    song = mido.MidiFile(ticks_per_beat=480)
    track = mido.MidiTrack()
    song.tracks.append(track)
    track.append(mido.Message("program_change", program=0, time=0))
    track.append(mido.Message("program_change", channel=1, program=STRINGS, time=0))
    events = sorted([(on, "note_on", key, 0) for on, key in zip(ONS, KEYS)] +
                    [(on + LENGTH, "note_off", key, 0) for on, key in zip(ONS, KEYS)] +
                    [(ONS[-1], "note_on", 55, 1), (ONS[-1] + LENGTH, "note_off", 55, 1)])
    now = 0
    for at, kind, key, channel in events:
        track.append(mido.Message(kind, channel=channel, note=key, velocity=100 if kind == "note_on" else 0,
                                  time=at - now))
        now = at
    song.save(path)


def capped():
    """No file of smfplay's grows past 64 MB: a rendering that missed its end cannot fill the disk."""
    resource.setrlimit(resource.RLIMIT_FSIZE, (64 << 20, 64 << 20))


def onsets(wav):
    out = subprocess.run(["aubioonset", "-i", wav, "-T", "ms", "-B", "512", "-H", "32"],
                         capture_output=True, text=True, timeout=60, check=True).stdout
    return [float(x) for x in out.split()]


def samples(wav):
    with wave.open(wav) as w:
        assert w.getsampwidth() == 2 and w.getnchannels() == 2, "16-bit stereo expected"
        data = array.array("h", w.readframes(w.getnframes()))
        return w.getframerate(), data


def peak(data, rate, from_ms, to_ms):
    a, b = int(from_ms * rate / 1000) * 2, int(to_ms * rate / 1000) * 2
    part = data[a:b]
    return max((abs(s) for s in part), default=0)


def main():
    smfplay = sys.argv[1]
    failed = False
    with tempfile.TemporaryDirectory() as work:
        song, ours, ref, twice = (os.path.join(work, n) for n in ("song.mid", "ours.wav", "ref.wav", "twice.wav"))
        write_song(song)
        start = time.monotonic()
        run = subprocess.run([smfplay, "--wav", ours, song], capture_output=True, timeout=60, preexec_fn=capped)
        # Standard output is a pipe here: the texts, without a position display rewriting itself.
        if b"\b" in run.stdout or len(run.stdout) > 200:
            print("FAIL: the position display went into a pipe: %d bytes, %d backspaces"
                  % (len(run.stdout), run.stdout.count(b"\b")))
            failed = True
        ours_s = time.monotonic() - start
        if run.returncode != 0:
            print("FAIL: smfplay --wav ended with status %d: %s" % (run.returncode, run.stderr.decode()))
            return 1
        subprocess.run(["fluidsynth", "-ni", "-F", ref, "-r", "44100", SOUNDFONT, song],
                       capture_output=True, timeout=60, check=True)

        exact = [ms(t) for t in ONS]
        heard, reference = onsets(ours), onsets(ref)
        if len(heard) != len(exact) or len(reference) != len(exact):
            print("FAIL: aubio heard %d onsets in ours and %d in the reference, expected %d:\n  %s\n  %s"
                  % (len(heard), len(reference), len(exact), heard, reference))
            return 1
        residual = [h - e - (r - e) for h, r, e in zip(heard, reference, exact)]
        offset = statistics.median(residual)
        print("note  exact ms   ours ms   aubio's delay on the reference   error ms")
        for i, (e, h, r, d) in enumerate(zip(exact, heard, reference, residual)):
            bad = abs(d - offset) > TOLERANCE_MS
            failed |= bad
            print("%3d  %8.2f  %8.2f  %+8.2f  %+8.2f%s" % (i, e, h, r - e, d - offset, "  <-- FAIL" if bad else ""))
        print("constant offset from fluidsynth -F: %+.2f ms (limit %.0f ms)" % (offset, TOLERANCE_MS))
        failed |= abs(offset) > TOLERANCE_MS

        rate, data = samples(ours)
        last_off = ms(ONS[-1] + LENGTH)
        length_ms = len(data) / 2 / rate * 1000
        ringing = peak(data, rate, last_off + 50, last_off + 250)
        ending = peak(data, rate, length_ms - 50, length_ms)
        print("last note-off at %.0f ms; peak 50-250 ms after it: %d; file ends %.0f ms after it,"
              " peak of its last 50 ms: %d" % (last_off, ringing, length_ms - last_off, ending))
        if ringing < 300:
            print("FAIL: no release tail after the last note-off")
            failed = True
        # Well under the tail's 5 s limit: the rendering ends when the sound has died away.
        if not 250 <= length_ms - last_off <= 4500 or ending > 8:
            print("FAIL: the tail does not end in silence within the limit")
            failed = True

        subprocess.run([smfplay, "--wav", twice, song, song], capture_output=True, timeout=60, check=True,
                       preexec_fn=capped)
        _, both = samples(twice)
        print("two files in a row: %.0f ms, one file %.0f ms" % (len(both) / 2 / rate * 1000, length_ms))
        if len(both) != 2 * len(data) or both[len(data):] != data:
            print("FAIL: the second file does not follow the first, the same, in the WAV file")
            failed = True
        print("rendered %.2f s of sound in %.3f s: %.0f times real time (program start included)"
              % (length_ms / 1000, ours_s, length_ms / 1000 / ours_s))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
