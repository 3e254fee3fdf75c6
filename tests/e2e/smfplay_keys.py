"""smfplay's keys in a real terminal: presses them while songs play on a private JACK server and
judges what the receiver heard, by order and bytes; times only within coarse bounds (a dummy
server's frame clock falls behind under load).

    smfplay_keys.py write SONG SECOND_SONG     writes the two songs (with mido)
    smfplay_keys.py run TMUX_SOCKET LOG        presses the keys and checks; exit 0 when all held

The first song: one minute, the pedal down from the start on channel 0, a note every 100 ms
(50 ms long) numbered by its channel and key: note i is channel i // 100, key 20 + i % 100.
The second: notes on channel 9 only.
"""
import statistics
import subprocess
import sys
import time

import mido

failures = []


def fail(text):
    print("FAIL: " + text)
    failures.append(text)


def write(first, second):
    song = mido.MidiFile(type=0, ticks_per_beat=480)
    track = mido.MidiTrack()
    song.tracks.append(track)
    track.append(mido.Message("control_change", channel=0, control=64, value=127, time=0))
    for i in range(600):
        track.append(mido.Message("note_on", channel=i // 100, note=20 + i % 100, velocity=100, time=0 if i == 0 else 48))
        track.append(mido.Message("note_off", channel=i // 100, note=20 + i % 100, velocity=64, time=48))
    song.save(first)
    other = mido.MidiFile(type=0, ticks_per_beat=480)
    track = mido.MidiTrack()
    other.tracks.append(track)
    for i in range(100):
        track.append(mido.Message("note_on", channel=9, note=40, velocity=100, time=0 if i == 0 else 48))
        track.append(mido.Message("note_off", channel=9, note=40, velocity=64, time=48))
    other.save(second)


class heard:
    """The receiver's log: (microseconds, bytes) a line."""

    def __init__(self, path):
        self.path = path

    def all(self):
        out = []
        with open(self.path) as log:
            for line in log:
                if ":" not in line:
                    continue
                usec, _, rest = line.partition(":")
                out.append((int(usec), bytes(int(b, 16) for b in rest.split())))
        return out

    def count(self):
        return len(self.all())


def note_index(message):
    """The first song's note number i of a note-on, else None."""
    if len(message) == 3 and message[0] & 0xF0 == 0x90 and message[2] > 0 and message[0] & 0x0F < 6:
        return (message[0] & 0x0F) * 100 + message[1] - 20
    return None


def note_ons(messages):
    return [(usec, note_index(m)) for usec, m in messages if note_index(m) is not None]


class terminal:
    def __init__(self, socket):
        self.socket = socket

    def keys(self, *names):
        subprocess.run(["tmux", "-S", self.socket, "send-keys"] + list(names), check=True)

    def screen(self):
        return subprocess.run(["tmux", "-S", self.socket, "capture-pane", "-p"], capture_output=True, text=True,
                              check=True).stdout


def wait_for(condition, seconds, what):
    until = time.monotonic() + seconds
    while time.monotonic() < until:
        if condition():
            return True
        time.sleep(0.02)
    fail("waited %.0f s for %s" % (seconds, what))
    return False


def show(screen):
    for line in screen.rstrip().split("\n"):
        print("  | " + line.rstrip())


def run(socket, log_path):
    log, tty = heard(log_path), terminal(socket)
    if not wait_for(lambda: len(note_ons(log.all())) >= 15, 10, "the first notes"):
        return
    # Space pauses: the silence (note-offs of velocity 0, the pedal lifted), then nothing.
    before = log.count()
    tty.keys("Space")
    time.sleep(0.4)
    paused = log.all()
    time.sleep(1.0)
    after = log.all()
    def silencing(m):
        return (m[0] & 0xF0 in (0x80, 0x90) and m[2] == 0) or m == bytes([0xB0, 64, 0])
    # The song may still send what was due while the key was on its way; from the first message
    # of the silence on, nothing else comes.
    sent = paused[before:]
    first = next((i for i, (_, m) in enumerate(sent) if silencing(m)), len(sent))
    silence = sent[first:]
    print("pause: %d messages after the key (%d of the song before the silence), then %d in a second"
          % (len(sent), first, len(after) - len(paused)))
    for _, m in silence:
        if not silencing(m):
            fail("paused, but heard %s" % m.hex(" "))
    if bytes([0xB0, 64, 0]) not in [m for _, m in silence]:
        fail("the pedal was not lifted at the pause")
    if len(after) != len(paused):
        fail("%d messages while paused" % (len(after) - len(paused)))
    if "一時停止中" not in tty.screen():
        fail("the screen does not say it is paused")
    # Space again: the pedal goes down again first, then the notes go on.
    resumed_from = len(after)
    tty.keys("Space")
    wait_for(lambda: len(note_ons(log.all()[resumed_from:])) >= 3, 5, "notes after the resume")
    resumed = log.all()[resumed_from:]
    if not resumed or resumed[0][1] != bytes([0xB0, 64, 127]):
        fail("the first message after the resume is %s, not the pedal" % (resumed[0][1].hex(" ") if resumed else "none"))
    # The right arrow: 5 s on, about 50 notes; the left: 5 s back.
    for key, low, high in (("Right", 40, 60), ("Left", -60, -40)):
        count = log.count()
        last = note_ons(log.all())[-1][1]
        tty.keys(key)
        wait_for(lambda: len(note_ons(log.all()[count:])) >= 1, 5, "a note after " + key)
        later = note_ons(log.all()[count:])
        if later:
            jump = later[0][1] - last
            print("%s: the note after the key is note %d, %+d from the last one before" % (key, later[0][1], jump))
            if not low <= jump <= high:
                fail("%s moved by %d notes, not %d to %d" % (key, jump, low, high))
    # + five times: tempo 1.5; the gaps between notes shrink to two thirds (coarse bounds).
    time.sleep(0.5)
    base = note_ons(log.all())[-12:]
    tty.keys("+", "+", "+", "+", "+")
    wait_for(lambda: "テンポ 1.50倍" in tty.screen(), 3, "the screen to show tempo 1.50")
    count = log.count()
    wait_for(lambda: len(note_ons(log.all()[count:])) >= 13, 5, "notes at the new tempo")
    faster = note_ons(log.all()[count:])[1:13]
    gap = lambda notes: statistics.median(b[0] - a[0] for a, b in zip(notes, notes[1:])) / 1000
    if len(base) > 2 and len(faster) > 2:
        print("median gap before %.1f ms, at tempo 1.5 %.1f ms" % (gap(base), gap(faster)))
        if not (gap(faster) < 0.85 * gap(base) and 40 < gap(faster) < 90):
            fail("the gaps did not shrink to about two thirds")
        if any(b[1] != a[1] + 1 for a, b in zip(faster, faster[1:])):
            fail("notes out of order at the new tempo")
    # 1 mutes channel 1 (mido's 0): the line says so, and no note-on comes on it until 1 again.
    tty.keys("1")
    if wait_for(lambda: "消音 1" in tty.screen(), 3, "the screen to show channel 1 muted"):
        count = log.count()
        time.sleep(0.6)
        muted = [m for _, m in log.all()[count:] if m[0] == 0x90 and m[2] > 0]
        if muted:
            fail("%d note-ons on a muted channel" % len(muted))
    tty.keys("1")
    wait_for(lambda: "消音" not in tty.screen(), 3, "the screen to show no channel muted")
    # n: the next file (channel 9); q: the end, at once, status 0.
    count = log.count()
    tty.keys("n")
    wait_for(lambda: any(m[0] == 0x99 for _, m in log.all()[count:]), 5, "the second song's notes")
    wait_for(lambda: "song2.mid" in tty.screen(), 3, "the second file's name")
    asked = time.monotonic()
    tty.keys("q")
    if wait_for(lambda: "exit status" in tty.screen(), 3, "the program to end"):
        print("q: ended %.0f ms after the key" % ((time.monotonic() - asked) * 1000))
    screen = tty.screen()
    print("the screen at the end:")
    show(screen)
    if "exit status 0" not in screen:
        fail("q did not end with status 0")


def main():
    if sys.argv[1] == "write":
        write(sys.argv[2], sys.argv[3])
        return 0
    run(sys.argv[2], sys.argv[3])
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
