#!/usr/bin/env bash
# smfplay in a pseudo-terminal reading keys, on a private JACK server: q ends it at once with
# status 0 and no further file; an interrupt still reaches the player's handler.
#   smfplay_quit_keys.sh SMFPLAY MIDI_RECEIVER SCRIPT
source "$(dirname "$0")/e2e_lib.sh"
smfplay=$1 receiver=$2 script=$3

e2e_start_jack "smf-e2e-quit-$$"
e2e_start_receiver "$receiver" listener "$e2e_work/heard.txt"
/usr/bin/python3 "$script" "$smfplay" "$e2e_work" "$e2e_work/heard.txt"
