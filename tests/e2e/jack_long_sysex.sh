#!/usr/bin/env bash
# A song with a 100-byte system exclusive message and a GM System On, composed with smf_sysex and
# played with smf_play on a port of a private JACK server: the receiver gets every message once,
# in order, byte for byte (the controllers of the player's own resets set aside).
#   jack_long_sysex.sh PLAY_SYSEX_ON MIDI_RECEIVER
source "$(dirname "$0")/e2e_lib.sh"
player=$1 receiver=$2

e2e_start_jack "smf-e2e-sysex-$$"
e2e_start_receiver "$receiver" sysex_in "$e2e_work/heard.txt"
"$player" 1 "$e2e_work" >"$e2e_work/screen.txt" 2>"$e2e_work/stderr.txt" </dev/null || {
  echo "FAIL: the player ended with status $?"; cat "$e2e_work/screen.txt" "$e2e_work/stderr.txt"; exit 1; }
sleep 0.1  # the last period reaches the receiver
e2e_stop "${e2e_pids[-1]}"

/usr/bin/python3 - "$e2e_work/heard.txt" <<'PY'
import sys
long_message = bytes([0xF0, 0x7D] + list(range(97)) + [0xF7])
wanted = [bytes.fromhex("90 3c 7f"), long_message, bytes.fromhex("f0 7e 7f 09 01 f7"), bytes.fromhex("80 3c 7f")]
with open(sys.argv[1]) as log:
    heard = [bytes.fromhex(line.partition(":")[2]) for line in log if line.strip()]
heard = [m for m in heard if not (0xB0 <= m[0] <= 0xBF)]
if heard != wanted:
    print("FAIL: heard %d messages:" % len(heard))
    for m in heard:
        print("  (%d bytes) %s" % (len(m), m.hex(" ")))
    sys.exit(1)
print("heard in order: " + ", ".join("%d bytes %s%s" % (len(m), m[:6].hex(" "), " ..." if len(m) > 6 else "")
                                     for m in heard))
PY
