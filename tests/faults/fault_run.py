"""One run of the demo player on device 1 of a private JACK server, with something done to it at a
chosen moment of its playback, for the fault checks.

The player's console is a pseudo-terminal, so that it writes each line at once (as it does on a
real console) and every piece of output can be stamped when it appears. Times are seconds on
CLOCK_MONOTONIC_RAW, read here as things are seen. Song time 0 is the moment the receiver's line
for the first note is seen: a few milliseconds after the player's start, so song times reckoned
from it fall short of the player's by that much. The receiver's own stamps of arrivals are not
used for time: they come from the JACK server's frame clock, which falls behind the wall clock
on a busy machine.
"""
import os
import pty
import select
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))
from check_demo_timing import DUE_MS, NOTES, RESET, read_arrivals  # noqa: E402

LOST_DEVICE = "MIDI出力デバイスが失われました。"
STARTED = "再生を開始します"
FINISHED = "再生を終了します"


def now():
    return time.clock_gettime(time.CLOCK_MONOTONIC_RAW)


class player_run:
    """The player process, its console output as (time, bytes) pieces, and its exit."""

    def __init__(self, play, folder, stderr_path):
        master, slave = pty.openpty()
        with open(stderr_path, "wb") as stderr:
            self.process = subprocess.Popen([play, "1"], cwd=folder, stdin=subprocess.DEVNULL,
                                            stdout=slave, stderr=stderr)
        os.close(slave)
        self.console = master
        self.exited = os.pidfd_open(self.process.pid)
        self.pieces = []
        self.exit_time = None

    def pump(self, seconds):
        """Takes console output for up to the given time; returns early when the process ends."""
        deadline = now() + max(seconds, 0)
        while self.exit_time is None:
            left = deadline - now()
            if left <= 0:
                return
            ready, _, _ = select.select([self.console, self.exited], [], [], left)
            stamp = now()
            if self.console in ready:
                self.read_console(stamp)
            if self.exited in ready:
                self.exit_time = stamp
                self.process.wait()
                self.read_console(stamp)

    def read_console(self, stamp):
        while True:
            try:
                ready, _, _ = select.select([self.console], [], [], 0)
                if not ready:
                    return
                data = os.read(self.console, 4096)
            except OSError:  # the last holder of the terminal's other side has gone
                return
            if not data:
                return
            self.pieces.append((stamp, data))

    def text(self):
        return b"".join(data for _, data in self.pieces).decode("utf-8", "replace").replace("\r\n", "\n")

    def time_of(self, words):
        """When the console first showed the given text, or None."""
        so_far = b""
        for stamp, data in self.pieces:
            so_far += data
            if words.encode() in so_far:
                return stamp
        return None

    def wait_exit(self, seconds):
        """The exit time, or None when the process still runs after the given time."""
        self.pump(seconds)
        return self.exit_time

    def stop(self):
        """Ends the process if it still runs (a failed check must not leave it behind)."""
        if self.exit_time is None:
            self.process.kill()
            self.process.wait()
        os.close(self.exited)
        os.close(self.console)


def heard(path):
    """The receiver's arrivals so far as (seconds, bytes)."""
    return [(ms / 1000.0, data) for ms, data in read_arrivals(path)]


def wait_for_first_note(run, heard_path, seconds):
    """When the receiver's line for the demo's first note was seen, or None when it did not come
    in time."""
    deadline = now() + seconds
    while now() < deadline and run.exit_time is None:
        if any(data == NOTES[0] for _, data in heard(heard_path)):
            return now()
        run.pump(0.005)
    return None


def wait_for_arrivals(heard_path, count, seconds):
    """Waits until the receiver has printed count arrivals, or the given time has passed."""
    deadline = now() + seconds
    while len(heard(heard_path)) < count and now() < deadline:
        time.sleep(0.01)
    return heard(heard_path)


def sleep_until(run, moment):
    run.pump(moment - now())


def notes_due_before(song_ms):
    return [note for note, due in zip(NOTES, DUE_MS) if due < song_ms]


def next_due_ms(song_ms):
    return min(due for due in DUE_MS if due >= song_ms)


def report_messages(arrivals, expected, since=None):
    """Prints what the receiver heard against what was expected; False when they differ."""
    messages = [data for _, data in arrivals]
    if messages == expected:
        return True
    print("FAIL: the receiver heard %d messages, expected %d:" % (len(messages), len(expected)))
    for i in range(max(len(messages), len(expected))):
        got = "%-10s" % messages[i].hex(" ") if i < len(messages) else "-" * 10
        want = expected[i].hex(" ") if i < len(expected) else "-"
        stamp = "%+9.2f ms" % ((arrivals[i][0] - since) * 1000) if since and i < len(arrivals) else ""
        print("  %3d  %s expected %-10s %s" % (i, got, want, stamp))
    return False


__all__ = ["player_run", "heard", "wait_for_first_note", "wait_for_arrivals", "sleep_until",
           "notes_due_before", "next_due_ms", "report_messages", "now", "RESET", "NOTES", "DUE_MS",
           "LOST_DEVICE", "STARTED", "FINISHED"]
