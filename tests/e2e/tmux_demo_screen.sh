#!/usr/bin/env bash
# The demo flow on device 1 (a private JACK server) in a real terminal: the screen shows the start
# message, then one position line rewritten in place that ends at 0:00:06, then the end message.
#   tmux_demo_screen.sh PLAY_DEMO_ON MIDI_RECEIVER
source "$(dirname "$0")/e2e_lib.sh"
play=$1 receiver=$2

e2e_start_jack "smf-e2e-tmux-$$"
e2e_start_receiver "$receiver" listener "$e2e_work/heard.txt"
mkdir "$e2e_work/play"

e2e_watch_screen 2 "$e2e_work/play" "'$play' 1" $'再生を開始します\n0:00:06\n再生を終了します\nexit status 0' 3
status=$e2e_screen_status
e2e_check_demo_file "$e2e_work/play/test.mid" || status=1
exit $status
