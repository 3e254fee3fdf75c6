// Placeholder until the system's MIDI ports are reached: no port can be opened.
#include "../output_device.h"

std::unique_ptr<output_device> open_port_device(unsigned, MMRESULT *result)
{
    *result = MMSYSERR_BADDEVICEID;
    return nullptr;
}
