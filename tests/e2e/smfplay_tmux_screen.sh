#!/usr/bin/env bash
# smfplay in a real terminal, playing a file on a private JACK server's port chosen by name: the
# screen shows the file's name, the start text, one position line rewritten in place, and the end
# text, and nothing else.
#   smfplay_tmux_screen.sh SMFPLAY MIDI_RECEIVER SONG_SCRIPT
source "$(dirname "$0")/e2e_lib.sh"
smfplay=$1 receiver=$2 song=$3

e2e_start_jack "smf-e2e-smfplay-tmux-$$"
e2e_start_receiver "$receiver" listener "$e2e_work/heard.txt"
/usr/bin/python3 "$song" write "$e2e_work/song.mid"

tmux_socket="$e2e_work/tmux.sock"
tmux_cmd() { tmux -u -S "$tmux_socket" -f /dev/null "$@"; }
tmux_cmd new-session -d -x 80 -y 12 -c "$e2e_work" \
  "'$smfplay' -d listener song.mid; echo \"exit status \$?\"; sleep 600"
e2e_pids+=("$(tmux_cmd display-message -p '#{pid}')")
trap 'tmux_cmd kill-server 2>/dev/null || true; e2e_cleanup' EXIT

positions=()
for _ in $(seq 200); do
  screen=$(tmux_cmd capture-pane -p)
  line=$(printf '%s\n' "$screen" | sed -n 3p | sed 's/ *$//')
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
expected=$'song.mid\n再生を開始します\n0:00:01\n再生を終了します\nexit status 0'
if [ "$screen" != "$expected" ]; then
  echo "FAIL: expected the screen to read:"
  printf '%s\n' "$expected" | sed 's/^/  | /'
  status=1
fi
echo "positions seen on line 3 while playing: ${positions[*]-none}"
if [ "${#positions[@]}" -lt 2 ]; then
  echo "FAIL: the position line did not change in place while playing"
  status=1
fi
exit $status
