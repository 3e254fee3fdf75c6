#!/usr/bin/env bash
# The demo flow on device 1 (a private JACK server) in a real terminal: the screen shows the start
# message, then one position line rewritten in place that ends at 0:00:06, then the end message.
#   tmux_demo_screen.sh PLAY_DEMO_ON MIDI_RECEIVER
source "$(dirname "$0")/e2e_lib.sh"
play=$1 receiver=$2

e2e_start_jack "smf-e2e-tmux-$$"
e2e_start_receiver "$receiver" listener "$e2e_work/heard.txt"
mkdir "$e2e_work/play"

# A private tmux server (its own socket, no configuration) in a UTF-8 locale.
tmux_socket="$e2e_work/tmux.sock"
tmux_cmd() { tmux -u -S "$tmux_socket" -f /dev/null "$@"; }
tmux_cmd new-session -d -x 80 -y 12 -c "$e2e_work/play" \
  "'$play' 1; echo \"exit status \$?\"; sleep 600"
e2e_pids+=("$(tmux_cmd display-message -p '#{pid}')")
trap 'tmux_cmd kill-server 2>/dev/null || true; e2e_cleanup' EXIT

# Watch the screen while it plays: the position must change in place on the second line.
positions=()
for _ in $(seq 300); do
  screen=$(tmux_cmd capture-pane -p)
  line=$(printf '%s\n' "$screen" | sed -n 2p | sed 's/ *$//')
  if [[ $line =~ ^[0-9]+:[0-9][0-9]:[0-9][0-9]$ ]] && [[ " ${positions[*]-} " != *" $line "* ]]; then
    positions+=("$line")
  fi
  if grep -q "exit status" <<<"$screen"; then break; fi
  sleep 0.05
done

status=0
screen=$(tmux_cmd capture-pane -p | sed 's/ *$//' | sed -e :a -e '/^\n*$/{$d;N;ba' -e '}')
echo "the screen at the end:"
printf '%s\n' "$screen" | sed 's/^/  | /'
expected=$'再生を開始します\n0:00:06\n再生を終了します\nexit status 0'
if [ "$screen" != "$expected" ]; then
  echo "FAIL: expected the screen to read:"
  printf '%s\n' "$expected" | sed 's/^/  | /'
  status=1
fi
echo "positions seen on line 2 while playing: ${positions[*]-none}"
if [ "${#positions[@]}" -lt 3 ]; then
  echo "FAIL: the position line did not change in place while playing"
  status=1
fi
e2e_check_demo_file "$e2e_work/play/test.mid" || status=1
exit $status
