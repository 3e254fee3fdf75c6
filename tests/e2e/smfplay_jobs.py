"""smfplay as a job of an interactive shell in a real terminal (tmux), heard on a private JACK
server; judged by order and bytes, times only within coarse bounds.

    smfplay_jobs.py write SONG
    smfplay_jobs.py run SOCKET LOG SMFPLAY SONG WORK

- started in the background (&), it plays the whole song and ends with status 0, the terminal's
  modes untouched (before, it was stopped at once by SIGTTOU and played nothing);
- Ctrl+Z in the foreground silences it (the sounding note gets its end before the program
  stops) and nothing is heard while it is stopped; fg goes on from where it was to the end;
- Ctrl+Z then bg: it goes on in the background to the end, the terminal's modes untouched.
"""
import subprocess
import sys
import time

import mido

NOTES = 40
FIRST = 40


def write(path):
    song = mido.MidiFile(type=0, ticks_per_beat=480)
    track = mido.MidiTrack()
    song.tracks.append(track)
    for i in range(NOTES):  # a note every 150 ms, each sounding 120 ms: 6 s
        track.append(mido.Message("note_on", note=FIRST + i, velocity=100, time=0 if i == 0 else 29))
        track.append(mido.Message("note_off", note=FIRST + i, velocity=0, time=115))
    song.save(path)


failures = []


def fail(text):
    print("FAIL: " + text)
    failures.append(text)


def heard(path):
    out = []
    with open(path) as log:
        for line in log:
            usec, colon, rest = line.partition(":")
            if colon:
                try:
                    out.append(bytes(int(b, 16) for b in rest.split()))
                except ValueError:
                    pass
    return out


def note_ons(messages):
    return [m[1] - FIRST for m in messages if len(m) == 3 and m[0] == 0x90 and m[2] > 0]


def silenced(messages):
    """Every note turned on has been turned off again (a note-off, or All Notes/Sound Off)."""
    sounding = set()
    for m in messages:
        if len(m) == 3 and m[0] == 0x90 and m[2] > 0:
            sounding.add(m[1])
        elif len(m) == 3 and (m[0] == 0x80 or (m[0] == 0x90 and m[2] == 0)):
            sounding.discard(m[1])
        elif len(m) == 3 and m[0] == 0xB0 and m[1] in (120, 123):
            sounding.clear()
    return not sounding


class terminal:
    def __init__(self, socket):
        self.socket = socket

    def type(self, *keys):
        subprocess.run(["tmux", "-S", self.socket, "send-keys"] + list(keys), check=True)

    def screen(self):
        return subprocess.run(["tmux", "-S", self.socket, "capture-pane", "-p"], capture_output=True, text=True).stdout


def wait_for(condition, seconds):
    end = time.time() + seconds
    while time.time() < end:
        if condition():
            return True
        time.sleep(0.05)
    return condition()


def read(path):
    try:
        with open(path) as f:
            return f.read()
    except OSError:
        return None


def covers_the_song(notes, what):
    missing = sorted(set(range(NOTES)) - set(notes))
    print("  %s: %d note-ons heard, %d of the song's missing" % (what, len(notes), len(missing)))
    if missing:
        fail("%s: notes %s never heard" % (what, missing))
    if len(notes) > NOTES + 2:
        fail("%s: %d note-ons heard for a song of %d" % (what, len(notes), NOTES))


def run(socket, log, smfplay, song, work):
    tty = terminal(socket)
    tty.type("stty -a > %s/modes.before" % work, "Enter")

    print("started in the background:")
    start = len(heard(log))
    tty.type("%s -d listener %s > %s/bg.out 2>&1 & wait $!; echo \"status $?\" > %s/bg.status; stty -a > %s/modes.bg"
             % (smfplay, song, work, work, work), "Enter")
    if not wait_for(lambda: read(work + "/bg.status"), 30):
        fail("the background job did not end (stopped by the terminal?)")
        print(tty.screen())
        tty.type("C-c", "")
        return
    print("  " + read(work + "/bg.status").strip())
    if read(work + "/bg.status").strip() != "status 0":
        fail("background job: " + read(work + "/bg.status").strip())
    covers_the_song(note_ons(heard(log)[start:]), "background job")
    wait_for(lambda: read(work + "/modes.bg"), 5)
    if read(work + "/modes.bg") != read(work + "/modes.before"):
        fail("the terminal's modes changed while a background job played")

    for resume in ("fg", "bg"):
        print("Ctrl+Z, then %s:" % resume)
        start = len(heard(log))
        tty.type("%s -d listener %s%s" % (smfplay, song, " > %s/z.out 2>&1" % work if resume == "bg" else ""), "Enter")
        wait_for(lambda: len(note_ons(heard(log)[start:])) >= 8, 10)
        tty.type("C-z", "")
        time.sleep(0.5)
        stopped = heard(log)[start:]
        time.sleep(1.0)
        later = heard(log)[start:]
        screen = tty.screen()
        print("  %d note-ons before the stop" % len(note_ons(stopped)))
        if "Stopped" not in screen:
            fail("Ctrl+Z did not stop the job")
        if not silenced(stopped):
            fail("Ctrl+Z: a note still sounds while the job is stopped")
        if len(later) != len(stopped):
            fail("Ctrl+Z: %d messages heard while the job was stopped" % (len(later) - len(stopped)))
        status = "%s/z_%s.status" % (work, resume)
        if resume == "fg":
            tty.type("fg; echo \"status $?\" > %s" % status, "Enter")
        else:
            tty.type("bg; wait %%+; echo \"status $?\" > %s; stty -a > %s/modes.z" % (status, work), "Enter")
        if not wait_for(lambda: read(status), 30):
            fail("%s: the song did not end" % resume)
            continue
        print("  " + read(status).strip())
        if read(status).strip() != "status 0":
            fail("%s: %s" % (resume, read(status).strip()))
        covers_the_song(note_ons(heard(log)[start:]), "Ctrl+Z and " + resume)
        if resume == "bg":
            print("  its output: %r" % (read(work + "/z.out") or "")[-300:])
        if resume == "bg" and wait_for(lambda: read(work + "/modes.z"), 5) and \
                read(work + "/modes.z") != read(work + "/modes.before"):
            fail("the terminal's modes are not the shell's after bg")


def main():
    if sys.argv[1] == "write":
        write(sys.argv[2])
        return 0
    run(*sys.argv[2:7])
    print("FAILED: %d" % len(failures) if failures else "all passed")
    return 1 if failures else 0


sys.exit(main())
