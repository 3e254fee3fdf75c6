// Device 0 in a build made without FluidSynth: it never opens, and says why. The settings are
// accepted and kept out of the way, so that programs written for device 0 still build and run.
#include "synth_output.h"

#include "../output_device.h"

const char *const synth_device_name = "No built-in synthesizer (built without FluidSynth)";

std::unique_ptr<output_device> open_synth_device(MMRESULT *result)
{
    *result = MMSYSERR_NODRIVER;
    return nullptr;
}

int platform_synth_render_to_wav(const char *)
{
    return 0;
}

int platform_synth_render_to_wav_at_once(const char *)
{
    return 0;
}

int platform_synth_use_soundfont(const char *)
{
    return 0;
}

int platform_synth_open_failure(void)
{
    return SYNTH_NOT_BUILT;
}
