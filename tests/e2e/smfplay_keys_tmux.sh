#!/usr/bin/env bash
# smfplay's keys in a real terminal on a private JACK server: space pauses (silence, then nothing
# until resumed), the arrows seek, + speeds up, 1 mutes channel 1 and again unmutes it, n goes to
# the next file and q ends with status 0.
# The terminal is given back: echo and line editing are on again after the program.
#   smfplay_keys_tmux.sh SMFPLAY MIDI_RECEIVER KEYS_SCRIPT
source "$(dirname "$0")/e2e_lib.sh"
smfplay=$1 receiver=$2 keys=$3

e2e_start_jack "smf-e2e-keys-$$"
e2e_start_receiver "$receiver" listener "$e2e_work/heard.txt"
/usr/bin/python3 "$keys" write "$e2e_work/song.mid" "$e2e_work/song2.mid"

socket="$e2e_work/tmux.sock"
tmux -u -S "$socket" -f /dev/null new-session -d -x 80 -y 12 -c "$e2e_work" \
  "'$smfplay' -d listener song.mid song2.mid; echo \"exit status \$?\"; stty -a | grep -o ' -\\?icanon\\| -\\?echo '; sleep 600"
e2e_pids+=("$(tmux -S "$socket" display-message -p '#{pid}')")
trap 'tmux -S "$socket" kill-server 2>/dev/null || true; e2e_cleanup' EXIT

status=0
/usr/bin/python3 "$keys" run "$socket" "$e2e_work/heard.txt" || status=1
screen=$(tmux -S "$socket" capture-pane -p)
if ! grep -q '^ icanon' <<<"$screen" || ! grep -q '^ echo' <<<"$screen"; then
  echo "FAIL: the terminal was not given back (echo and line editing)"
  status=1
fi
echo "jackd reported $(e2e_jack_xruns) late cycles (xruns) during the test"
exit $status
