"""Checks what the receiver heard while the demo played on device 1.

Expected: the reset (All Sound Off, All Notes Off, sustain off on each of the 16 channels), the
twelve note messages byte for byte, then the release at the end of the song (All Notes Off and
sustain off on each channel, without All Sound Off, so that the last notes ring out). Each note is timed against the first:
its error against the due time, and the gap from the one before, must stay within one JACK
period plus 10 ms. Prints the measured gaps and errors.
"""
import sys

PERIOD_MS = 256 / 48000 * 1000
TOLERANCE_MS = PERIOD_MS + 10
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

    notes = [ms for ms, _ in arrivals[len(RESET):len(RESET) + len(NOTES)]]
    failed = False
    print("  #  message    due ms   heard ms   error ms   gap ms (expected)")
    for i, heard in enumerate(notes):
        error = heard - notes[0] - DUE_MS[i]
        line = "%3d  %s  %6d  %9.2f  %+9.2f" % (i, NOTES[i].hex(" "), DUE_MS[i], heard - notes[0], error)
        bad = abs(error) > TOLERANCE_MS
        if i > 0:
            gap, due_gap = heard - notes[i - 1], DUE_MS[i] - DUE_MS[i - 1]
            line += "  %8.2f (%d)" % (gap, due_gap)
            bad = bad or abs(gap - due_gap) > TOLERANCE_MS
        failed |= bad
        print(line + ("  <-- FAIL" if bad else ""))
    gaps = ["%.2f" % (notes[i + 1] - notes[i]) for i in range(0, 12, 2)]
    print("note gaps (500, 500, 2000, 500, 500, 2000 expected): " + ", ".join(gaps) + " ms")
    print("tolerance: +-%.2f ms (one period %.2f ms + 10 ms)" % (TOLERANCE_MS, PERIOD_MS))
    if failed:
        print("FAIL: timing outside the tolerance")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
