// One take: the recorder started (and the song started along with it), the status shown until
// Ctrl+C, the time, the song's end or the source's going, then the take stopped.
#ifndef APP_SMFREC_RECORDING_H
#define APP_SMFREC_RECORDING_H

#include "options.h"
#include "smf_player.h"
#include "smf_recorder.h"

// How a take ended.
enum take_end {
    TAKE_ENDED = 0,        // Ctrl+C, the time, or the song's end
    TAKE_SOURCE_GONE = 1,  // the source went away: what came before it is kept
    TAKE_NOT_STARTED = 2,  // the input or the song's device could not be started
    TAKE_PLAY_LOST = 3,    // the song's device went away: what came before it is kept
};

// Records until the end; song and output_id only with --play (song null otherwise).
take_end record_take(smf_recorder *recorder, const smfrec_options &options, const smf_writer *song,
                     unsigned output_id);

#endif
