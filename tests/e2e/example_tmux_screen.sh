#!/usr/bin/env bash
# The C example, a program that does nothing about its output's buffering, in a real terminal on
# a private JACK server's port: the library itself makes the position display appear live.
#   example_tmux_screen.sh EXAMPLE MIDI_RECEIVER
source "$(dirname "$0")/e2e_lib.sh"
example=$1 receiver=$2

e2e_start_jack "smf-e2e-example-tmux-$$"
e2e_start_receiver "$receiver" listener "$e2e_work/heard.txt"

e2e_watch_screen 2 "$e2e_work" "'$example' 1 song.mid" $'再生を開始します\n0:00:06\n再生を終了します\nexit status 0' 3
status=$e2e_screen_status
e2e_check_demo_file "$e2e_work/song.mid" || status=1
exit $status
