"""Checks a receiver's log against the messages expected, in order and nothing else.

    check_heard.py LOG MESSAGE...    MESSAGE: hex bytes ("90 3c 7f"), "sysex N" for the
                                     probe's N-byte message F0 7D 00 01 .. F7, or "burst N" for
                                     its N notes 90 30 7f, 80 30 7f, ...
"""
import sys


def expected_messages(text):
    if text.startswith("sysex "):
        length = int(text.split()[1])
        return [bytes([0xF0, 0x7D] + [i & 0x7F for i in range(length - 3)] + [0xF7])]
    if text.startswith("burst "):
        return [bytes([0x80 if i % 2 else 0x90, 0x30, 0x7F]) for i in range(int(text.split()[1]))]
    return [bytes.fromhex(text)]


def main():
    path, wanted = sys.argv[1], [m for text in sys.argv[2:] for m in expected_messages(text)]
    with open(path) as log:
        heard = [bytes.fromhex(line.partition(":")[2]) for line in log if line.strip()]
    name = path.rsplit("/", 1)[-1]
    if heard != wanted:
        print("FAIL: %s heard %d messages, expected %d:" % (name, len(heard), len(wanted)))
        for message in heard[:40]:
            print("  heard (%d bytes) %s" % (len(message), message[:12].hex(" ")))
        return 1
    shown = ["%d bytes %s%s" % (len(m), m[:6].hex(" "), " ..." if len(m) > 6 else "") for m in heard[:8]]
    if len(heard) > 8:
        shown.append("... %d messages in all" % len(heard))
    print("%s heard, in order: %s" % (name, ", ".join(shown)))
    return 0


if __name__ == "__main__":
    sys.exit(main())
