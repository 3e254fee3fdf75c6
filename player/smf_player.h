// The player: plays a writer's event list in real time on a MIDI output device.
#ifndef SMF_PLAYER_H
#define SMF_PLAYER_H

#include "smf_writer.h"

// Plays writer's list from its head on device device_id (0 is the first device), starting at
// start seconds into the song: before that point nothing is waited for and only controllers,
// programs, pitch bends, tempo changes and system exclusive messages are sent. Reports on
// standard output; holds the device and the 1 ms timer resolution only for the length of the
// call. The list is not changed.
void smf_play(const smf_writer *writer, double start, unsigned device_id);

#endif
