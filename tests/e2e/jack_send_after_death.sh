#!/usr/bin/env bash
# A stream of sends through the port backend while the JACK server ends mid-stream: killed
# (SIGKILL), shut down (SIGTERM) or frozen (SIGSTOP). The send caught by it returns within the
# bound, every later one fails at once, and closing does not wait for the server
# (send_through_kill checks and prints the figures).
#   jack_send_after_death.sh SEND_THROUGH_KILL MIDI_RECEIVER SIGNAL
source "$(dirname "$0")/e2e_lib.sh"
tool=$1 receiver=$2 signal=$3

e2e_start_jack "smf-e2e-death-$signal-$$"
e2e_start_receiver "$receiver" listener /dev/null

"$tool" >"$e2e_work/report.txt" 2>"$e2e_work/stderr.txt" </dev/null &
tool_pid=$!
e2e_pids+=("$tool_pid")
for _ in $(seq 500); do
  grep -q streaming "$e2e_work/report.txt" && break
  kill -0 "$tool_pid" 2>/dev/null || break
  sleep 0.02
done
sleep 0.2
echo "sending SIG$signal to jackd (PID $e2e_jack_pid) mid-stream"
kill "-$signal" "$e2e_jack_pid"
status=0
wait "$tool_pid" || status=$?
[ "$signal" = STOP ] && kill -KILL "$e2e_jack_pid"   # a frozen server is not stopped by TERM
cat "$e2e_work/report.txt"
if [ -s "$e2e_work/stderr.txt" ]; then echo "FAIL: noise on standard error:"; cat "$e2e_work/stderr.txt"; status=1; fi
exit $status
