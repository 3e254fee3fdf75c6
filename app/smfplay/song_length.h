// How long a song plays, before playing it: for refusing a WAV rendering longer than its limit.
#ifndef APP_SMFPLAY_SONG_LENGTH_H
#define APP_SMFPLAY_SONG_LENGTH_H

#include "smf_writer.h"

// Seconds from the song's start to its last event, at the tempos it sets, as the player times it.
double song_seconds(const smf_writer *song);

#endif
