"""smfplay with what users hand it outside the plain case, rendering on device 0 into WAV files
(no sound card needed):

    smfplay_files.py SMFPLAY

- lyrics in UTF-8, Shift_JIS and Latin-1, and a file name, carrying control bytes: decoded, and
  no control byte reaches the output (a pipe) raw;
- on a terminal (a pseudo-terminal): the last lyric line stays, and a flood of lyric events writes
  little;
- a song from a pipe bigger than the pipe's buffer is played whole, through /dev/stdin and "-";
- a bad practice value beside --render: status 2, no file made;
- --wav - into a pipe: a streaming header and the sound on standard output, the texts elsewhere;
- --wav onto the soundfont through a link: refused with status 2, the soundfont kept;
- --wav-limit counts the tempo scale and every pass of --loop (30 s looped 3 times is 90 s);
- a FIFO or a device as song or soundfont, or a FIFO nobody reads as the WAV file, ends within
  seconds with status 1 and a message;
- a start past the end is said on standard error with the song's length, status 0.

Every run of smfplay may write at most FILE_CAP bytes (RLIMIT_FSIZE): a limit that failed could
otherwise fill the disk.
"""
import os
import pty
import re
import resource
import select
import shutil
import signal
import subprocess
import sys
import tempfile
import time


SOUNDFONT = "/usr/share/sounds/sf2/TimGM6mb.sf2"
FILE_CAP = 64 << 20
RATE = 44100
HEADER = 80

smfplay = sys.argv[1]
work = tempfile.mkdtemp(prefix="smfplay_files_")
failures = []


def fail(text):
    print("FAIL: " + text)
    failures.append(text)


def capped():
    resource.setrlimit(resource.RLIMIT_FSIZE, (FILE_CAP, FILE_CAP))


def run(args, stdin=subprocess.DEVNULL, timeout=60):
    return subprocess.run([smfplay] + args, stdin=stdin, capture_output=True, timeout=timeout, preexec_fn=capped)


def vlq(value):
    """A variable-length quantity."""
    out = [value & 0x7F]
    while value > 0x7F:
        value >>= 7
        out.insert(0, 0x80 | (value & 0x7F))
    return bytes(out)


def write_song(path, seconds=1.0, lyrics=(), fill=0):
    """A song of one note, the lyric events (raw bytes) spread over it; fill: controllers first."""
    events = bytearray()
    for i in range(fill):
        events += bytes([0, 0xB0, 7, i % 128])
    events += bytes([0, 0x90, 60, 100])
    total = int(seconds * 960)  # 480 ticks a quarter at 120 quarters a minute
    step = total // (len(lyrics) + 1)
    for text in lyrics:
        events += vlq(step) + b"\xff\x05" + vlq(len(text)) + text
    events += vlq(total - step * len(lyrics)) + bytes([0x80, 60, 0]) + b"\x00\xff\x2f\x00"
    with open(path, "wb") as out:
        out.write(b"MThd" + (6).to_bytes(4, "big") + (0).to_bytes(2, "big") + (1).to_bytes(2, "big") +
                  (480).to_bytes(2, "big") + b"MTrk" + len(events).to_bytes(4, "big") + events)


def raw_controls(data):
    """The control bytes in data other than the line feed: C0, DEL and C1 (as UTF-8)."""
    text = data.decode("utf-8", "replace")
    return sorted({hex(ord(c)) for c in text if (ord(c) < 0x20 and c != "\n") or 0x7F <= ord(c) <= 0x9F})


def wav_seconds(path):
    return (os.path.getsize(path) - HEADER) / 4 / RATE


# 1. Lyrics in three encodings with control bytes in them, and a file name with an escape
# sequence: the words decoded, no control byte raw on either output.
ENCODINGS = [  # name, a lyric, the next line (a '/' before it), what must be shown
    ("UTF-8", "かえるの\x1b[31mうた".encode("utf-8"), "かえ".encode("utf-8"), "かえるの"),
    ("Shift_JIS", "かえるの\x1b]0;title\x07うた".encode("cp932"), "かえ".encode("cp932"), "かえるの"),
    ("Latin-1", "caf\xe9 au lait\x9b2J".encode("latin-1"), b"caf\xe9", "café au lait"),
]
print("lyrics and names with control bytes, into a pipe:")
for name, raw, line, expected in ENCODINGS:
    path = os.path.join(work, "song \x1b[2J%s.mid" % name)
    write_song(path, 0.5, [raw, b"/" + line, b"\\end\x08"])
    result = run(["--lyrics", "--wav", os.path.join(work, "lyrics.wav"), path])
    shown = result.stdout.decode("utf-8", "replace")
    print("  %s: status %d, %r" % (name, result.returncode, shown.replace("\n", "|")[:120]))
    if result.returncode != 0:
        fail("%s: status %d: %s" % (name, result.returncode, result.stderr.decode(errors="replace")))
    if expected not in shown:
        fail("%s: %r not shown" % (name, expected))
    for where, data in (("standard output", result.stdout), ("standard error", result.stderr)):
        if raw_controls(data):
            fail("%s: control bytes %s reach %s" % (name, raw_controls(data), where))
forced = run(["--lyrics", "--text-encoding", "ISO-8859-1", "--wav", os.path.join(work, "lyrics.wav"),
              os.path.join(work, "song \x1b[2JShift_JIS.mid")])
if "かえる" in forced.stdout.decode("utf-8", "replace"):
    fail("--text-encoding ISO-8859-1 did not force the encoding")
if run(["--text-encoding", "NO-SUCH", "x.mid"]).returncode != 2:
    fail("an unknown --text-encoding is not refused with status 2")


# 2. On a terminal: the last line of the lyrics stays; a flood of lyric events writes little.
def on_terminal(args, cap=4 << 20):
    """smfplay's output on a pseudo-terminal, at most cap bytes (it is ended past them)."""
    pid, fd = pty.fork()
    if pid == 0:
        capped()
        os.execv(smfplay, [smfplay] + args)
    out = bytearray()
    end = time.time() + 60
    while time.time() < end and len(out) <= cap:
        ready, _, _ = select.select([fd], [], [], 1)
        if ready:
            try:
                piece = os.read(fd, 65536)
            except OSError:
                break
            if not piece:
                break
            out += piece
    if len(out) > cap:
        os.kill(pid, signal.SIGKILL)
    os.waitpid(pid, 0)
    os.close(fd)
    return bytes(out)


print("lyrics on a terminal:")
path = os.path.join(work, "last_line.mid")
write_song(path, 1.0, [b"first", b"/LAST", b" LINE"])
screen = on_terminal(["--lyrics", "--wav", os.path.join(work, "term.wav"), path])
print("  %r" % screen[-160:])
if not re.search(rb"LAST LINE *\r?\n", screen):
    fail("the last lyric line does not stay on the screen")
path = os.path.join(work, "flood.mid")
write_song(path, 20.0, [bytes([0x61 + i % 26]) for i in range(20000)])
screen = on_terminal(["--lyrics", "--wav", os.path.join(work, "term.wav"), path])
print("  20,000 lyric events: %d bytes written" % len(screen))
if len(screen) > 400000:
    fail("20,000 one-letter lyric events wrote %d bytes" % len(screen))

# 3. A song from a pipe, bigger than a pipe's buffer (64 KiB): played whole, with no warning.
print("a song from a pipe:")
path = os.path.join(work, "big.mid")
write_song(path, 0.5, fill=40000)
with open(path, "rb") as song:
    feeder = subprocess.Popen(["sh", "-c", "sleep 0.2; cat"], stdin=song, stdout=subprocess.PIPE)
    result = run(["--wav", os.path.join(work, "pipe.wav"), "/dev/stdin"], stdin=feeder.stdout)
    feeder.wait()
print("  %d bytes: status %d, %s" % (os.path.getsize(path), result.returncode, result.stderr.decode(errors="replace").strip()))
if result.returncode != 0 or result.stderr:
    fail("a song from a pipe was not read whole")
# The same through "-", rendered by extension into FLAC.
with open(path, "rb") as song:
    feeder = subprocess.Popen(["sh", "-c", "sleep 0.2; cat"], stdin=song, stdout=subprocess.PIPE)
    result = run(["--render", os.path.join(work, "dash.flac"), "-"], stdin=feeder.stdout)
    feeder.wait()
print("  as -: status %d, %s" % (result.returncode, result.stderr.decode(errors="replace").strip()))
if result.returncode != 0 or result.stderr or not os.path.exists(os.path.join(work, "dash.flac")):
    fail("a song from standard input (-) was not read whole and rendered")
# A bad value beside --render: status 2, and no file made.
for bad in (["--transpose", "25"], ["--mute", "17"], ["--ab", "2-1"], ["--count-in", "-1"]):
    out = os.path.join(work, "never.flac")
    result = run(bad + ["--render", out, path])
    if result.returncode != 2 or os.path.exists(out) or not result.stderr:
        fail("%s: status %d, a file %s" % (" ".join(bad), result.returncode, "made" if os.path.exists(out) else "not made"))

# 4. --wav - into a pipe: the header of a stream, the sound, no text.
print("--wav - into a pipe:")
path = os.path.join(work, "one.mid")
write_song(path, 1.0)
result = run(["--wav", "-", path, path])
data = result.stdout
print("  status %d, %d bytes, header %s" % (result.returncode, len(data), data[:8].hex()))
if result.returncode != 0 or data[:4] != b"RIFF" or data[4:8] != b"\xff" * 4 or data[72:80] != b"data\xff\xff\xff\xff":
    fail("--wav - did not write a streaming header")
elif not 2.0 <= (len(data) - HEADER) / 4 / RATE < 6.0 or (len(data) - HEADER) % 4:
    fail("--wav - wrote %d bytes of sound for two 1 s songs" % (len(data) - HEADER))
if b"one.mid" not in result.stderr:
    fail("the texts did not go to standard error")

# 5. --wav onto the soundfont, through a link: refused before anything is written.
print("--wav onto the soundfont:")
soundfont = os.path.join(work, "copy.sf2")
shutil.copy(SOUNDFONT, soundfont)
os.symlink(soundfont, os.path.join(work, "link.wav"))
before = open(soundfont, "rb").read()
result = run(["--soundfont", soundfont, "--wav", os.path.join(work, "link.wav"), path])
print("  status %d: %s" % (result.returncode, result.stderr.decode(errors="replace").strip()))
if result.returncode != 2 or open(soundfont, "rb").read() != before:
    fail("--wav onto the soundfont was not refused with status 2, the soundfont kept")

# 6. --wav-limit counts the tempo and the passes of a loop: a 30 s song looped 3 times is 90 s.
print("--wav-limit:")
path = os.path.join(work, "thirty.mid")
write_song(path, 30.0)
LIMITS = [  # arguments, whether it renders, the seconds of song rendered
    (["--loop", "3", "--wav-limit", "89"], False, 0),
    (["--loop", "3", "--wav-limit", "91"], True, 90),
    (["--tempo", "0.5", "--wav-limit", "59"], False, 0),
    (["--tempo", "2", "--loop", "3", "--wav-limit", "46"], True, 45),
]
for args, renders, seconds in LIMITS:
    out = os.path.join(work, "limit.wav")
    if os.path.exists(out):
        os.remove(out)
    result = run(args + ["--wav", out, path], timeout=120)
    got = wav_seconds(out) if os.path.exists(out) else 0
    print("  %s: status %d, %.1f s written" % (" ".join(args), result.returncode, got))
    if renders and not (result.returncode == 0 and seconds <= got < seconds + 5):
        fail("%s: %.1f s rendered, status %d, expected %d s" % (" ".join(args), got, result.returncode, seconds))
    if not renders and (result.returncode != 1 or os.path.exists(out) or "--wav-limit" not in result.stderr.decode()):
        fail("%s: not refused before writing (status %d)" % (" ".join(args), result.returncode))

# 7. A FIFO nobody writes into, or a device, as song or soundfont: an end within seconds.
print("FIFOs and devices:")
fifo = os.path.join(work, "fifo")
os.mkfifo(fifo)
for args in (["--wav", os.path.join(work, "f.wav"), fifo], ["--wav", os.path.join(work, "f.wav"), "/dev/zero"],
             ["--soundfont", fifo, "--wav", os.path.join(work, "f.wav"), path], ["--wav", fifo, path]):
    began = time.time()
    try:
        result = run(args, timeout=10)
    except subprocess.TimeoutExpired:
        fail("%s: still waiting after 10 s" % " ".join(args))
        continue
    print("  %s: status %d after %.1f s: %s" % (" ".join(args[-1:] if args[0] != "--soundfont" else args[:2]),
          result.returncode, time.time() - began, result.stderr.decode(errors="replace").strip()))
    if result.returncode != 1 or not result.stderr:
        fail("%s: status %d, expected 1 with a message" % (" ".join(args), result.returncode))

# 8. A start past the end: said, with the song's length, and no failure.
print("a start past the end:")
result = run(["-s", "40", "--wav", os.path.join(work, "past.wav"), path])
print("  status %d: %s" % (result.returncode, result.stderr.decode(errors="replace").strip()))
if result.returncode != 0 or "0:00:30" not in result.stderr.decode():
    fail("a start past the end was not said with the song's length, status 0")

shutil.rmtree(work)
print("FAILED: %d" % len(failures) if failures else "all passed")
sys.exit(1 if failures else 0)
