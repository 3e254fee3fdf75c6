// Device 0 in a build made without FluidSynth: it is listed, never opens, and says why, so that
// programs written for device 0 still build and run and the ports keep their numbers.
#include "../../devices.h"

namespace smf {

namespace {

void list_no_synth(std::vector<std::string> *names)
{
    names->push_back("No built-in synthesizer (built without FluidSynth)");
}

std::unique_ptr<device> open_no_synth(unsigned index, const open_request &, open_failure *failure)
{
    failure->why = index == 0 ? OPEN_NOT_BUILT : OPEN_NO_SUCH_DEVICE;
    return nullptr;
}

}  // namespace

extern const backend no_synth_backend = {"none", DEVICE_OUTPUT, list_no_synth, open_no_synth};

}  // namespace smf
