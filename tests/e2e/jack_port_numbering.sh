#!/usr/bin/env bash
# Device numbers against a private JACK server: none while no port exists, then 1 and 2 in the
# order the server lists the ports, 3 refused; notes and system exclusive messages (whole, as one
# message, up to what one JACK event holds; a longer one is refused) reach the port they were sent
# to, and so does a burst of more than one period's buffer holds; a port that lost its receiver
# refuses sends.
#   jack_port_numbering.sh PORT_PROBE MIDI_RECEIVER CHECK_SCRIPT
source "$(dirname "$0")/e2e_lib.sh"
probe=$1 receiver=$2 check=$3
status=0

e2e_start_jack "smf-e2e-numbers-$$"
coproc PROBE { "$probe" 2>"$e2e_work/stderr.txt"; }
# Bash unsets PROBE and PROBE_PID and closes the pipes as soon as it reaps the probe, which may
# happen at any moment after it ends: keep our own copies of the numbers.
probe_pid=$PROBE_PID probe_in=${PROBE[1]} probe_out=${PROBE[0]} probe_slot=${#e2e_pids[@]}
e2e_pids+=("$probe_pid")

# ask COMMAND EXPECTED: sends a command to the probe and compares its answer. A probe that has
# died fails the check instead of ending the script: SIGPIPE is ignored for the one write (a
# subshell cannot do it, bash closes a coprocess's pipes in subshells).
ask() {
  local answer start=$(date +%s%N)
  trap '' PIPE
  echo "$1" 2>/dev/null >&"$probe_in" || true
  trap - PIPE
  read -r -t 10 answer 2>/dev/null <&"$probe_out" || answer="(no answer)"
  local ms=$(( ($(date +%s%N) - start) / 1000000 ))
  if [ "$answer" = "$2" ]; then
    echo "  $1 -> $answer (${ms} ms)"
  else
    echo "  FAIL: $1 -> $answer, expected $2"; status=1
  fi
}

echo "no port yet:"
ask "open 1" "open 1: 2"

e2e_start_receiver "$receiver" first "$e2e_work/first.txt"
e2e_start_receiver "$receiver" second "$e2e_work/second.txt"
second_pid=${e2e_pids[-1]}
echo "ports: $(jack_lsp | tr '\n' ' ')"
ask "open 1" "open 1: 0"
ask "open 2" "open 2: 0"
ask "open 3" "open 3: 2"
ask "note 1 61" "note 1: ok"
ask "note 2 62" "note 2: ok"
ask "sysex 1 6" "sysex 1: ok"
ask "sysex 2 3000" "sysex 2: ok"
ask "sysex 1 20000" "sysex 1: ok"
ask "sysex 1 32720" "sysex 1: ok"       # exactly what one JACK event holds (jackd2, any period)
ask "sysex 1 32721" "sysex 1: failed"   # a byte more
ask "sysex 1 65536" "sysex 1: failed"
ask "burst 1 6000" "burst 1: 6000 ok"   # more than fits in the backend's buffer at once
sleep 0.1

echo "the second receiver goes away:"
e2e_stop "$second_pid"
for _ in $(seq 100); do jack_lsp | grep -qx second:in || break; sleep 0.02; done
ask "note 2 63" "note 2: failed"
ask "note 1 64" "note 1: ok"
# Closing right after a burst: it waits until the server has let every message out and the
# receiver had its cycle, instead of dropping what is still queued.
ask "burst 1 3000" "burst 1: 3000 ok"
ask "close 1" "close 1"
ask "close 2" "close 2"
exec {probe_in}>&-
wait "$probe_pid" || true
unset "e2e_pids[$probe_slot]"   # reaped: its number may belong to another process by the clean-up
e2e_stop "${e2e_pids[2]}"   # the first receiver

/usr/bin/python3 "$check" "$e2e_work/first.txt" "90 3d 7f" "f0 7d 00 01 02 f7" "sysex 20000" "sysex 32720" "burst 6000" "90 40 7f" "burst 3000" ||
  status=1
/usr/bin/python3 "$check" "$e2e_work/second.txt" "90 3e 7f" "sysex 3000" || status=1
if [ -s "$e2e_work/stderr.txt" ]; then echo "FAIL: noise on standard error:"; cat "$e2e_work/stderr.txt"; status=1; fi
exit $status
