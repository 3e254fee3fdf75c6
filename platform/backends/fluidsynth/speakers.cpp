#include "speakers.h"

namespace smf {

namespace {

// PulseAudio reaches PipeWire's and PulseAudio's servers; ALSA's default device covers systems
// with neither. JACK is never asked: its driver tries to start a server, which takes seconds
// and is not what a user who has none wants. Both of these fail within milliseconds when there
// is no sound output at all.
const char *const drivers[] = {"pulseaudio", "alsa"};

}  // namespace

fluid_audio_driver_t *start_speakers(fluid_settings_t *settings, fluid_synth_t *synth)
{
    for (const char *driver : drivers) {
        if (fluid_settings_setstr(settings, "audio.driver", driver) != FLUID_OK)
            continue;
        if (fluid_audio_driver_t *started = new_fluid_audio_driver(settings, synth))
            return started;
    }
    return nullptr;
}

}  // namespace smf
