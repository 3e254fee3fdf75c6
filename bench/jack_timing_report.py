"""Arrival minus due time of each message of one run of jack_timing_probe, heard by midi_receiver.

The receiver stamps on CLOCK_MONOTONIC_RAW (jack_get_time), the player schedules on
CLOCK_MONOTONIC; the two run apart by the time adjustment's slew (tens of ppm: a fraction of a
millisecond over a song), so each due time is carried over with the line through the probe's
pairs of readings of both clocks. The player's due times are whole milliseconds from its start
reading, which truncates: a message due at the start is due when the player started (its first
reset), not at the start of that millisecond. Prints one row: the spread of arrival minus due, and of
arrival minus send (the port's own share).

    jack_timing_report.py HEARD STAMPS PERIOD SONG LABEL
"""
import os
import sys


def fit(points):
    n = len(points)
    mx = sum(x for x, _ in points) / n
    my = sum(y for _, y in points) / n
    sxx = sum((x - mx) ** 2 for x, _ in points)
    slope = sum((x - mx) * (y - my) for x, y in points) / sxx if sxx else 1.0
    return lambda x: my + slope * (x - mx)


def main():
    heard_path, stamps_path, period, song, label = sys.argv[1:6]
    heard = []
    with open(heard_path) as f:
        for line in f:
            if line.strip() == "LOST":
                print("%s: the receiver lost messages" % label)
                return 1
            stamp, _, data = line.partition(":")
            heard.append((int(stamp) * 1000, bytes.fromhex(data)))
    anchor_ms = anchor_ns = None
    due, sends = [], []
    with open(stamps_path) as f:
        for line in f:
            words = line.split()
            if words[0] == "anchor":
                anchor_ms, anchor_ns = int(words[1]), int(words[2])
            elif words[0] == "due":
                due.append(int(words[1]))
            elif words[0] == "send":
                sends.append((int(words[1]), int(words[2]), bytes.fromhex("".join(words[3:]))))
    # The resets before and after (48 controller messages each) are not part of the song.
    song_heard = heard[48:48 + len(sends)]
    if [d for _, d in song_heard] != [s[2][:len(d)] for (_, d), s in zip(song_heard, sends)] or \
            len(song_heard) != len(sends) or len(sends) != len(due):
        print("%s: heard %d messages, sent %d, due %d: they do not match" % (label, len(heard), len(sends), len(due)))
        return 1
    raw_of_mono = fit([(mono, raw) for raw, mono, _ in sends])
    full_ms = anchor_ns // 1000000
    full_ms -= (full_ms - anchor_ms) % (1 << 32)  # the player's 32-bit reading, made whole
    late = []  # arrival minus due, ms
    lag = []   # arrival minus send, ms
    for (arrival, _), (raw, _, _), exact in zip(song_heard, sends, due):
        due_raw = raw_of_mono(max((full_ms + exact // 1000000) * 1000000, anchor_ns))
        late.append((arrival - due_raw) / 1e6)
        lag.append((arrival - raw) / 1e6)
    if os.environ.get("VERBOSE"):
        for i, (x, y) in enumerate(zip(late, lag)):
            print("  %4d  due %10.3f ms  arrival-due %7.3f  arrival-send %7.3f" % (i, due[i] / 1e6, x, y))
    late_sorted = sorted(late)
    median = late_sorted[len(late) // 2]
    outside = sum(1 for x in late if abs(x - median) > 0.1)
    print("%-7s %5s frames  %-5s %4d msgs  arrival-due: median %6.2f  min %6.2f  max %6.2f  spread %6.3f ms"
          "  (%d outside median +-0.1 ms)  arrival-send spread %6.3f ms"
          % (label, period, song, len(late), median, late_sorted[0], late_sorted[-1],
             late_sorted[-1] - late_sorted[0], outside, max(lag) - min(lag)))
    return 0


if __name__ == "__main__":
    sys.exit(main())
