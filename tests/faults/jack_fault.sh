#!/usr/bin/env bash
# The demo flow on device 1 of a private JACK server with an independent receiver, while a check
# script does something to it mid-playback (interrupts the player, kills the server). Afterwards
# the song file must still be the demo's whole test.mid and standard error must be empty.
#   jack_fault.sh PLAY_DEMO_ON MIDI_RECEIVER CHECK_SCRIPT CASE
# The check script runs as CHECK_SCRIPT PLAY_DEMO_ON HEARD_FILE WORK_FOLDER CASE, with CASE "jackd"
# replaced by the server's PID, and plays in WORK_FOLDER/play. When it exits 3 (only a time bound
# was missed) the run is tried again, up to three runs in all.
source "$(dirname "$0")/../e2e/e2e_lib.sh"
export PYTHONDONTWRITEBYTECODE=1   # the checks import modules from the source tree: leave it clean
play=$1 receiver=$2 check=$3 case=$4

e2e_start_jack "smf-fault-$case-$$"
[ "$case" = jackd ] && case=$e2e_jack_pid

for run in 1 2 3; do
  work="$e2e_work/run$run"
  mkdir -p "$work/play"
  e2e_start_receiver "$receiver" listener "$work/heard.txt"
  status=0
  /usr/bin/python3 "$check" "$play" "$work/heard.txt" "$work" "$case" </dev/null || status=$?
  e2e_stop "${e2e_pids[-1]}"
  if [ -s "$work/stderr.txt" ]; then echo "FAIL: noise on standard error:"; cat "$work/stderr.txt"; status=1; fi
  e2e_check_demo_file "$work/play/test.mid" || status=1
  [ "$status" -eq 3 ] || break
  [ "$run" -lt 3 ] && echo "-- every check but the time bound held; once more"
done
exit $(( status != 0 ))
