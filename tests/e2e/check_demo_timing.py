"""Checks what the receiver heard while the demo played on device 1, and when the player sent it.

    check_demo_timing.py HEARD STAMPS    (STAMPS: written by play_demo_on, send_stamps.cpp)

Expected at the receiver: the reset (All Sound Off, All Notes Off, sustain off on each of the 16
channels), the twelve note messages byte for byte, then the release at the end of the song (All
Notes Off and sustain off on each channel, without All Sound Off, so that the last notes ring
out). The receiver's frame stamps do not judge time: a dummy JACK server that the machine keeps
from running loses cycles and its frame clock falls behind. The player's own stamps do: each
note must leave no earlier than its due millisecond (the player's start reading truncates, so
up to 1 ms before by our reading of it) and at most LATE_MS after it. LATE_MS lies well above a
player's lateness on a busy machine (whole 4 ms scheduler ticks when it runs without real-time
scheduling) and far below the shortest gap of the song, which a scheduling fault would lose.

The port places each message at its due frame a constant time later: at the receiver, arrival minus
due time is the same for every note, to a frame or two. Its spread must stay within SPREAD_MS,
half a period (5.3 ms at 256 frames), which messages placed at the start of the next period would
use up. This is judged on the receiver's frame stamps, so like the late bound
only where the server lost no cycles.
Exit status 0 when everything held, 3 when all but the late bound or the spread did (the calling
script then looks for late cycles of the server, a sign the machine stalled), 1 otherwise.
"""
import sys

EARLY_MS = 1.0
LATE_MS = 20.0
SPREAD_MS = 2.5
DUE_MS = [0, 500, 500, 1000, 1000, 3000, 3000, 3500, 3500, 4000, 4000, 6000]
NOTES = [bytes([status, key, 0x7F]) for key in (60, 62, 64, 60, 62, 64) for status in (0x90, 0x80)]
RESET = [bytes([0xB0 | channel, controller, 0]) for channel in range(16) for controller in (120, 123, 64)]
RELEASE = [bytes([0xB0 | channel, controller, 0]) for channel in range(16) for controller in (123, 64)]


def read_arrivals(path):
    arrivals = []
    with open(path) as heard:
        for line in heard:
            if line.strip() == "LOST":
                raise SystemExit("FAIL: the receiver lost messages")
            stamp, _, data = line.partition(":")
            arrivals.append((int(stamp) / 1000.0, bytes.fromhex(data)))
    return arrivals


def main():
    arrivals = read_arrivals(sys.argv[1])
    messages = [data for _, data in arrivals]
    expected = RESET + NOTES + RELEASE
    if messages != expected:
        print("FAIL: heard %d messages, expected %d:" % (len(messages), len(expected)))
        for i, data in enumerate(messages):
            want = expected[i].hex(" ") if i < len(expected) else "-"
            print("  %3d  %-10s expected %s" % (i, data.hex(" "), want))
        return 1
    print("heard the reset, the 12 notes byte for byte, then All Notes Off and sustain off"
          " (B0..BF 7B 00, B0..BF 40 00) without All Sound Off at the end")

    sent = judge_sends(sys.argv[2])
    return sent if sent != 0 else judge_latency(arrivals[len(RESET):len(RESET) + len(NOTES)])


def judge_latency(notes):
    """Arrival minus due time of each note, relative to the first note's."""
    offsets = [(at - notes[0][0]) - (due - DUE_MS[0]) for (at, _), due in zip(notes, DUE_MS)]
    spread = max(offsets) - min(offsets)
    print("arrival minus due time at the receiver: spread %.3f ms over the 12 notes (bound %.1f ms)"
          % (spread, SPREAD_MS))
    if spread > SPREAD_MS:
        print("FAIL: the notes' latency at the receiver is not constant: %s"
              % ", ".join("%+.2f" % offset for offset in offsets))
        return 3
    return 0


def read_stamps(path):
    anchor, sends = None, []
    with open(path) as stamps:
        for line in stamps:
            words = line.split()
            if words[0] == "anchor":
                anchor = int(words[1])
            elif words[0] == "send":
                sends.append((int(words[1]), bytes.fromhex("".join(words[2:]))))
    return anchor, sends


def judge_sends(path):
    try:
        anchor, sends = read_stamps(path)
    except OSError as error:
        print("FAIL: no send stamps from the player: %s" % error)
        return 1
    notes = [(ns, data) for ns, data in sends if (data[0] & 0xE0) == 0x80]
    if anchor is None or anchor < 0 or [data for _, data in notes] != NOTES:
        print("FAIL: the player's stamps show no start or other notes: anchor %s, %s"
              % (anchor, ", ".join(data.hex(" ") for _, data in notes)))
        return 1
    start_ms = anchor // 1000000
    early = late = False
    print("  #  message    due ms   sent ms   late ms   (by the player's clock, from its start)")
    for i, (ns, data) in enumerate(notes):
        sent_ms = ns / 1e6 - start_ms
        lateness = sent_ms - DUE_MS[i]
        mark = ""
        if lateness < -EARLY_MS:
            early, mark = True, "  <-- FAIL: early"
        elif lateness > LATE_MS:
            late, mark = True, "  <-- late"
        print("%3d  %s  %6d  %9.2f  %+8.2f%s" % (i, data.hex(" "), DUE_MS[i], sent_ms, lateness, mark))
    print("bounds: -%.0f to +%.0f ms" % (EARLY_MS, LATE_MS))
    if early:
        print("FAIL: a note left before its due time")
        return 1
    if late:
        print("FAIL: a note left more than %.0f ms after its due time" % LATE_MS)
        return 3
    return 0


if __name__ == "__main__":
    sys.exit(main())
