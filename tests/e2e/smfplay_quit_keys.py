"""smfplay in a terminal of its own (a pseudo-terminal), reading keys while it plays three files
on a private JACK server; judged by exit status, order and bytes, times only within coarse bounds.

    smfplay_quit_keys.py SMFPLAY FOLDER HEARD_LOG

Cases:
  q          the first file stops at once, smfplay ends with status 0, and neither the second nor
             the third file is played or named.
  interrupt  SIGINT to the terminal's foreground process group (what Ctrl+C does) while keys are
             read: it still reaches the player's handler, installed before the keys' own: the
             receiver hears the silencing (All Notes Off on every channel), nothing more is
             played, and smfplay ends as a program killed by SIGINT.

The files: the first one minute long, a note every 100 ms on channel 1; the second on channel 10,
the third on channel 9. Exit status 0 when every check held.
"""
import os
import pty
import select
import signal
import sys
import time

import mido

failures = []
QUIT_WITHIN_S = 3.0       # the key is read every 50 ms; a busy machine gets a wide margin
INTERRUPT_WITHIN_S = 5.0  # with keys read, smfplay has ended 1.2 to 2.0 s after SIGINT here


def fail(text):
    print("FAIL: " + text)
    failures.append(text)


def write_song(path, channel, notes):
    song = mido.MidiFile(type=0, ticks_per_beat=480)
    track = mido.MidiTrack()
    song.tracks.append(track)
    for i in range(notes):
        track.append(mido.Message("note_on", channel=channel, note=40 + i % 40, velocity=100, time=0 if i == 0 else 48))
        track.append(mido.Message("note_off", channel=channel, note=40 + i % 40, velocity=64, time=48))
    song.save(path)


def heard(path):
    """The receiver's log as a list of message bytes."""
    out = []
    with open(path) as log:
        for line in log:
            if ":" in line:
                out.append(bytes(int(b, 16) for b in line.partition(":")[2].split()))
    return out


def note_ons(messages, channel):
    return [m for m in messages if len(m) == 3 and m[0] == 0x90 | channel and m[2] > 0]


class smfplay:
    """smfplay on a pseudo-terminal of its own, its output collected as it comes."""

    def __init__(self, program, folder, files):
        self.pid, self.terminal = pty.fork()
        if self.pid == 0:
            os.chdir(folder)
            os.execv(program, [program, "-d", "listener"] + files)
        self.output = b""
        self.status = None

    def pump(self, seconds):
        """Takes output for up to the given time; returns early once the program has ended."""
        until = time.monotonic() + seconds
        while self.status is None and time.monotonic() < until:
            ready, _, _ = select.select([self.terminal], [], [], 0.05)
            if ready:
                try:
                    self.output += os.read(self.terminal, 4096)
                except OSError:  # the program's side has closed
                    pass
            pid, status = os.waitpid(self.pid, os.WNOHANG)
            if pid:
                self.status = status

    def wait_exit(self, seconds):
        """Seconds until the program ended, or None when it still runs."""
        start = time.monotonic()
        self.pump(seconds)
        return time.monotonic() - start if self.status is not None else None

    def end(self):
        if self.status is None:
            os.kill(self.pid, signal.SIGKILL)
            self.status = os.waitpid(self.pid, 0)[1]
        os.close(self.terminal)

    def text(self):
        return self.output.decode("utf-8", "replace")


def play_until_keys_read(program, folder, log_path):
    """Starts smfplay and waits until the first file sounds (its keys are read by then)."""
    start = len(heard(log_path))
    run = smfplay(program, folder, ["song1.mid", "song2.mid", "song3.mid"])
    until = time.monotonic() + 10
    while len(note_ons(heard(log_path)[start:], 0)) < 5:
        run.pump(0.05)
        if run.status is not None or time.monotonic() > until:
            fail("the first file never sounded; the screen:\n" + run.text())
            run.end()
            return None, start
    return run, start


def judge_other_files(run, messages):
    for name in ("song2.mid", "song3.mid"):
        if name in run.text():
            fail("%s was named: it was taken up after the first file" % name)
    for channel in (9, 8):
        if note_ons(messages, channel):
            fail("%d notes of channel %d were heard: a later file played" % (len(note_ons(messages, channel)), channel + 1))


def quit_case(program, folder, log_path):
    run, start = play_until_keys_read(program, folder, log_path)
    if not run:
        return
    try:
        os.write(run.terminal, b"q")
        took = run.wait_exit(QUIT_WITHIN_S)
    finally:
        run.end()
    time.sleep(0.3)  # what was sent before the end reaches the receiver's log
    messages = heard(log_path)[start:]
    if took is None:
        fail("smfplay still played %.0f s after q" % QUIT_WITHIN_S)
        return
    print("q: smfplay ended %.0f ms after the key" % (took * 1000))
    if not os.WIFEXITED(run.status) or os.WEXITSTATUS(run.status) != 0:
        fail("q ended smfplay with wait status %#x, not exit status 0" % run.status)
    judge_other_files(run, messages)


def interrupt_case(program, folder, log_path):
    run, start = play_until_keys_read(program, folder, log_path)
    if not run:
        return
    try:
        before = len(heard(log_path))
        os.killpg(run.pid, signal.SIGINT)  # as the terminal sends Ctrl+C
        took = run.wait_exit(INTERRUPT_WITHIN_S)
    finally:
        run.end()
    time.sleep(0.3)
    messages = heard(log_path)[start:]
    after = heard(log_path)[before:]
    if took is None:
        fail("smfplay still played %.0f s after SIGINT: the interrupt did not reach the player" % INTERRUPT_WITHIN_S)
        return
    print("SIGINT: smfplay ended %.0f ms after it" % (took * 1000))
    if not os.WIFSIGNALED(run.status) or os.WTERMSIG(run.status) != signal.SIGINT:
        fail("wait status %#x: smfplay did not end as a program killed by SIGINT" % run.status)
    silenced = [c for c in range(16) if bytes([0xB0 | c, 123, 0]) in after]
    if len(silenced) != 16:
        fail("All Notes Off after SIGINT on %d channels of 16: the player was not stopped" % len(silenced))
    else:
        last_off = max(i for i, m in enumerate(after) if m[0] & 0xF0 == 0xB0 and m[1] == 123)
        if note_ons(after[last_off:], 0):
            fail("notes after the silencing")
    judge_other_files(run, messages)


def main():
    program, folder, log_path = sys.argv[1:4]
    write_song(os.path.join(folder, "song1.mid"), 0, 600)
    write_song(os.path.join(folder, "song2.mid"), 9, 50)
    write_song(os.path.join(folder, "song3.mid"), 8, 50)
    for name, case in (("q", quit_case), ("interrupt", interrupt_case)):
        print("-- " + name)
        case(program, folder, log_path)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
