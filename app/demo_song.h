// The demo melody: C, D, E as a quarter, a quarter and a whole note, then the same again counted
// in 48 ticks per quarter note with the tempo scaled to match. Six seconds in all.
#ifndef APP_DEMO_SONG_H
#define APP_DEMO_SONG_H

#include "smf_writer.h"

void compose_demo_song(smf_writer *writer);

#endif
