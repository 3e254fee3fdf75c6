// A player handle for a playback on the scripted clock: the smf_player_* calls work on it while
// scripted_play_controlled plays it on the calling thread. Tests that keep to the public API
// get their handle here rather than from the player's own headers.
#ifndef TESTS_DOUBLES_SCRIPTED_PLAYER_H
#define TESTS_DOUBLES_SCRIPTED_PLAYER_H

#include "smf_player.h"

// Null when memory ran out. Release it with smf_player_free.
smf_player *scripted_player(const smf_writer *writer, smf_playback *request);
// The same with practice's values from the start, as smf_player_start_with gives them.
smf_player *scripted_player_with(const smf_writer *writer, smf_playback *request, const smf_practice &practice);

#endif
