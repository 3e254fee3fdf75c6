// Device 0's sound to the system's default audio output.
#ifndef PLATFORM_BACKENDS_FLUIDSYNTH_SPEAKERS_H
#define PLATFORM_BACKENDS_FLUIDSYNTH_SPEAKERS_H

#include <fluidsynth.h>

namespace smf {

// Starts an audio driver that plays synth on the default output; null when none can start.
fluid_audio_driver_t *start_speakers(fluid_settings_t *settings, fluid_synth_t *synth);

}  // namespace smf

#endif
