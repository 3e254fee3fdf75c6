// Placeholder until the built-in synthesizer exists: device 0 cannot be opened.
#include "../output_device.h"

std::unique_ptr<output_device> open_synth_device(MMRESULT *result)
{
    *result = MMSYSERR_BADDEVICEID;
    return nullptr;
}
