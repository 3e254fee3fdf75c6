#!/usr/bin/env bash
# The demo flow on device 1 of a private JACK server, heard by an independent receiver: every
# byte of the twelve notes in order, the reset before and the release after; and each note sent
# at its due time by the player's own clock (its sends stamped as they happen).
#   jack_demo_timing.sh PLAY_DEMO_ON MIDI_RECEIVER CHECK_SCRIPT
source "$(dirname "$0")/e2e_lib.sh"
play=$1 receiver=$2 check=$3

e2e_start_jack "smf-e2e-timing-$$"
mkdir "$e2e_work/play"
plays=0

# One play with a receiver of its own; ends 0, 3 (only the timing missed) or 1.
play_once() {
  local status=0 code
  plays=$((plays + 1))
  rm -f "$e2e_work/stamps.txt"
  e2e_start_receiver "$receiver" "listener$plays" "$e2e_work/heard.txt" || return 1
  (cd "$e2e_work/play" &&
    SMF_SEND_STAMPS="$e2e_work/stamps.txt" "$play" 1 >"$e2e_work/stdout.txt" 2>"$e2e_work/stderr.txt") ||
    { echo "FAIL: the player ended with status $?"; status=1; }
  sleep 0.1   # the last cycle reaches the receiver
  e2e_stop "${e2e_pids[-1]}"
  unset 'e2e_pids[-1]'
  /usr/bin/python3 "$check" "$e2e_work/heard.txt" "$e2e_work/stamps.txt" && code=0 || code=$?
  [ "$code" -eq 0 ] || [ "$status" -ne 0 ] || status=$code
  grep -q "再生を終了します" "$e2e_work/stdout.txt" || { echo "FAIL: the player did not finish:"; cat "$e2e_work/stdout.txt"; status=1; }
  if [ -s "$e2e_work/stderr.txt" ]; then echo "FAIL: noise on standard error:"; cat "$e2e_work/stderr.txt"; status=1; fi
  e2e_check_demo_file "$e2e_work/play/test.mid" || status=1
  return $status
}

e2e_judge_timing 3 play_once
