// What a song will sound like before it is played: how long a rendering of it lasts, and the text
// its meta events carry.
#ifndef APP_SMFPLAY_SONG_SOUND_H
#define APP_SMFPLAY_SONG_SOUND_H

#include <string>

#include "smf_writer.h"

// The seconds of sound a playback of song renders at the tempo scale, played loops times as the
// player plays it: the whole song each time, or, where the song marks a loop (a marker or cue
// point "loopStart" / "loopEnd", ASCII case ignored, or controller 111 on any channel as a
// start), the part before the loop once, the loop loops times, the part after it once.
double rendered_seconds(const smf_writer *song, double tempo, int loops);

// The text of a meta event (after its type and length), as the file holds it.
std::string meta_text(const smf_event *event);

#endif
