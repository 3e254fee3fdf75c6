#!/usr/bin/env bash
# The recorder on a private JACK server (256 frames at 48 kHz), three figures:
# - round trip: smfplay plays 200 messages at uneven gaps into smfrec's own port (recorded at
#   1000 quarter notes a minute, a tick being 0.125 ms); each message's recorded time against its
#   time in the song, once the constant latency of the output (about a period) is taken off;
# - flood: a sender writes 10,000 three-byte messages a second for 10 s, each at its own frame;
#   messages recorded against messages sent, and the queue's overflows;
# - a 32,000-byte system exclusive message in one JACK event: recorded whole or not.
#   recorder_bench.sh SMFREC SMFPLAY JACK_SENDER
source "$(dirname "$0")/../tests/e2e/e2e_lib.sh"
smfrec=$1 smfplay=$2 sender=$3
figures="/usr/bin/python3 $(dirname "$0")/recorder_bench.py"
ulimit -f 262144

e2e_start_jack "smf-bench-rec-$$"
wait_for_port() {
  for _ in $(seq 250); do
    e2e_jack_lsp 2>/dev/null | grep -qx "$1" && return 0
    sleep 0.02
  done
  echo "port $1 did not come up"; exit 1
}

$figures song "$e2e_work/song.mid"
"$smfrec" --tempo 1000 -t 120 "$e2e_work/round.mid" >/dev/null 2>&1 &
rec=$!; e2e_pids+=("$rec")
wait_for_port smfrec:in
xruns=$(e2e_jack_xruns)
"$smfplay" -d smfrec:in "$e2e_work/song.mid" >/dev/null 2>&1
kill -INT "$rec"; wait "$rec" || echo "smfrec ended with status $?"
$figures round "$e2e_work/song.mid" "$e2e_work/round.mid" 1000
echo "  (the server lost $(( $(e2e_jack_xruns) - xruns )) cycles meanwhile; a late cycle moves every stamp after it)"

"$sender" flooder flood 10000 10 >"$e2e_work/flood-sent.txt" &
sender_pid=$!; e2e_pids+=("$sender_pid")
wait_for_port flooder:out
"$smfrec" -d flooder:out -t 12 "$e2e_work/flood.mid" >"$e2e_work/flood.txt" 2>&1 || true
e2e_stop "$sender_pid"
grep -E "失われ" "$e2e_work/flood.txt" || echo "flood: no overflow reported by smfrec"
$figures flood "$e2e_work/flood.mid" "$(sed -n 's/^sent //p' "$e2e_work/flood-sent.txt")"

"$sender" bigsysex sysex 32000 >/dev/null &
sender_pid=$!; e2e_pids+=("$sender_pid")
wait_for_port bigsysex:out
"$smfrec" -d bigsysex:out -t 2 "$e2e_work/sysex.mid" >/dev/null 2>&1 || true
e2e_stop "$sender_pid"
$figures sysex "$e2e_work/sysex.mid" 32000
