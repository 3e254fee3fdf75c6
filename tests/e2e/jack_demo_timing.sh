#!/usr/bin/env bash
# The demo flow on device 1 of a private JACK server, heard by an independent receiver: every
# byte of the twelve notes in order, the gaps between them, the reset before and the release after.
#   jack_demo_timing.sh PLAY_DEMO_ON MIDI_RECEIVER CHECK_SCRIPT
source "$(dirname "$0")/e2e_lib.sh"
play=$1 receiver=$2 check=$3

e2e_start_jack "smf-e2e-timing-$$"
e2e_start_receiver "$receiver" listener "$e2e_work/heard.txt"

mkdir "$e2e_work/play"
(cd "$e2e_work/play" && "$play" 1 >"$e2e_work/stdout.txt" 2>"$e2e_work/stderr.txt")
sleep 0.1   # the last cycle reaches the receiver
e2e_stop "${e2e_pids[1]}"

status=0
/usr/bin/python3 "$check" "$e2e_work/heard.txt" || status=1
# Late cycles of the server itself (a busy machine) show in its log.
echo "jackd reported $(grep -c XRun "$e2e_work/jackd.log" || true) late cycles (xruns) meanwhile"
grep -q "再生を終了します" "$e2e_work/stdout.txt" || { echo "FAIL: the player did not finish:"; cat "$e2e_work/stdout.txt"; status=1; }
if [ -s "$e2e_work/stderr.txt" ]; then echo "FAIL: noise on standard error:"; cat "$e2e_work/stderr.txt"; status=1; fi
e2e_check_demo_file "$e2e_work/play/test.mid" || status=1
exit $status
