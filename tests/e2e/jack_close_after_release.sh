#!/usr/bin/env bash
# The end of a song on a JACK port: the release (All Notes Off and sustain off on every channel)
# is sent and the device closed at once, as a player does. The port places every message a
# constant time after it is due, more than a period on, and the release after a note due later
# still: the receiver reads them in its next periods, not in the one running, and closing must
# wait for them instead of dropping them with the client (a fixed wait of a cycle or two would).
# Long periods (1024 frames, 21 ms) make the wait plain.
#   jack_close_after_release.sh PORT_PROBE MIDI_RECEIVER CHECK_SCRIPT
source "$(dirname "$0")/e2e_lib.sh"
probe=$1 receiver=$2 check=$3
status=0

e2e_start_jack "smf-e2e-release-$$" 1024
e2e_start_receiver "$receiver" listener "$e2e_work/heard.txt"
# Each round opens the device, sends a note due now and one due 60 ms on (three periods), the
# release, and closes the device, without a pause in between.
keys=(60 62 64 65 67)
for key in "${keys[@]}"; do
  printf 'open 1\nnote 1 %d\nlater 1 %d 60\nrelease 1\nclose 1\n' "$key" $((key + 12))
done | timeout -k 2 30 "$probe" >"$e2e_work/answers.txt" 2>"$e2e_work/stderr.txt" || true
for _ in "${keys[@]}"; do
  printf 'open 1: 0\nnote 1: ok\nlater 1: ok\nrelease 1: ok\nclose 1\n'
done >"$e2e_work/expected_answers.txt"
if ! cmp -s "$e2e_work/answers.txt" "$e2e_work/expected_answers.txt"; then
  echo "FAIL: the probe answered:"; cat "$e2e_work/answers.txt"; status=1
fi
sleep 0.1   # nothing more is coming: the receiver prints what it has
e2e_stop "${e2e_pids[-1]}"

# Per round: the two notes, then B0..BF 7B 00 and B0..BF 40 00, channel by channel.
messages=()
for key in "${keys[@]}"; do
  messages+=("$(printf '90 %02x 7f' "$key")" "$(printf '90 %02x 7f' $((key + 12)))")
  for channel in 0 1 2 3 4 5 6 7 8 9 a b c d e f; do
    messages+=("b$channel 7b 00" "b$channel 40 00")
  done
done
/usr/bin/python3 "$check" "$e2e_work/heard.txt" "${messages[@]}" || status=1
if [ -s "$e2e_work/stderr.txt" ]; then echo "FAIL: noise on standard error:"; cat "$e2e_work/stderr.txt"; status=1; fi
exit $status
