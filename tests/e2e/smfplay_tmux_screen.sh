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

e2e_watch_screen 3 "$e2e_work" "'$smfplay' -d listener song.mid" \
  $'song.mid\n再生を開始します\n0:00:01\n再生を終了します\nexit status 0' 2
exit $e2e_screen_status
