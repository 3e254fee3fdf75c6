"""Checks a receiver's log against the messages expected, in order and nothing else.

    check_heard.py LOG MESSAGE...    MESSAGE: hex bytes ("90 3c 7f"), or "sysex N" for the
                                     probe's N-byte message F0 7D 00 01 .. F7
"""
import sys


def expected_message(text):
    if text.startswith("sysex "):
        length = int(text.split()[1])
        return bytes([0xF0, 0x7D] + [i & 0x7F for i in range(length - 3)] + [0xF7])
    return bytes.fromhex(text)


def main():
    path, wanted = sys.argv[1], [expected_message(m) for m in sys.argv[2:]]
    with open(path) as log:
        heard = [bytes.fromhex(line.partition(":")[2]) for line in log if line.strip()]
    name = path.rsplit("/", 1)[-1]
    if heard != wanted:
        print("FAIL: %s heard %d messages, expected %d:" % (name, len(heard), len(wanted)))
        for message in heard:
            print("  heard (%d bytes) %s" % (len(message), message[:12].hex(" ")))
        return 1
    shown = ["%d bytes %s%s" % (len(m), m[:6].hex(" "), " ..." if len(m) > 6 else "") for m in heard]
    print("%s heard, in order: %s" % (name, ", ".join(shown)))
    return 0


if __name__ == "__main__":
    sys.exit(main())
