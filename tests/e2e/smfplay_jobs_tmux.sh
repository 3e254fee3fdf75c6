#!/usr/bin/env bash
# smfplay as a job of an interactive shell in a real terminal, on a private JACK server: in the
# background, stopped by Ctrl+Z and continued by fg and by bg (smfplay_jobs.py says what holds).
#   smfplay_jobs_tmux.sh SMFPLAY MIDI_RECEIVER JOBS_SCRIPT
source "$(dirname "$0")/e2e_lib.sh"
smfplay=$1 receiver=$2 jobs=$3

e2e_start_jack "smf-e2e-jobs-$$"
e2e_start_receiver "$receiver" listener "$e2e_work/heard.txt"
/usr/bin/python3 "$jobs" write "$e2e_work/song.mid"

socket="$e2e_work/tmux.sock"
tmux -u -S "$socket" -f /dev/null new-session -d -x 100 -y 20 -c "$e2e_work" \
  "env PS1='$ ' bash --norc --noprofile -i"
e2e_pids+=("$(tmux -S "$socket" display-message -p '#{pid}')")
trap 'tmux -S "$socket" kill-server 2>/dev/null || true; e2e_cleanup' EXIT

status=0
/usr/bin/python3 "$jobs" run "$socket" "$e2e_work/heard.txt" "$smfplay" "$e2e_work/song.mid" "$e2e_work" || status=1
echo "jackd reported $(e2e_jack_xruns) late cycles (xruns) during the test"
exit $status
