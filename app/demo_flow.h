// The demo program's whole flow on a given device: compose the melody into test.mid in the
// current folder, play it, save it. The program runs it on device 0; tests run it on a port.
#ifndef APP_DEMO_FLOW_H
#define APP_DEMO_FLOW_H

#include "smf_player.h"

// Returns the program's exit status: 0, or 1 when the song could not even be started. When an
// interrupt stopped playback, the song is saved and the process then ends as interrupted. play
// is how the song is played (a test's probe plays through a device it watches).
int run_demo(unsigned device_id, int (*play)(const smf_writer *, smf_playback *) = smf_play_with);

#endif
