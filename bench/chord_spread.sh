#!/usr/bin/env bash
# How far apart the notes of a three-note chord leave the player when it plays in a real terminal
# (a private tmux server, so the position display is printed as on a console): the chord song on
# a private JACK server, each send stamped by jack_timing_probe, for one or more builds side by
# side in the same run. Prints, per build, the spread from the first to the last note of each
# chord (20 chords, note-ons and note-offs).
#   chord_spread.sh RECEIVER LABEL=PROBE [LABEL=PROBE ...]
source "$(dirname "$0")/../tests/e2e/e2e_lib.sh"
receiver=$1
shift
e2e_start_jack "smf-bench-chords-$$"
e2e_start_receiver "$receiver" listener /dev/null
tmux_socket="$e2e_work/tmux.sock"
tmux_cmd() { tmux -u -S "$tmux_socket" -f /dev/null "$@"; }
trap 'tmux_cmd kill-server 2>/dev/null || true; e2e_cleanup' EXIT
for probe in "$@"; do
  label=${probe%%=*} tool=${probe#*=}
  stamps="$e2e_work/chords-$label.txt"
  tmux_cmd new-session -d -x 80 -y 12 "'$tool' chords '$stamps' 20; echo done >'$stamps.done'; sleep 600"
  for _ in $(seq 600); do [ -f "$stamps.done" ] && break; sleep 0.05; done
  tmux_cmd kill-server 2>/dev/null || true
  /usr/bin/python3 - "$label" "$stamps" <<'PY'
import sys
label, path = sys.argv[1], sys.argv[2]
sends = [line.split() for line in open(path) if line.startswith("send")]
spreads = []
for i in range(0, len(sends) - 2, 3):
    group = [int(s[2]) for s in sends[i:i + 3]]  # CLOCK_MONOTONIC ns
    spreads.append((group[-1] - group[0]) / 1000.0)
spreads.sort()
print("%-7s %d chords: first to last note %6.1f us median, %6.1f us max, %6.1f us min"
      % (label, len(spreads), spreads[len(spreads) // 2], spreads[-1], spreads[0]))
PY
done
