// Stand-ins for a port backend this build was made without: it lists no ports and opens none,
// so the other backend (or none) serves devices 1 to N.
#include "port_backends.h"

#ifndef SMF_HAVE_ALSA_PORTS
const bool alsa_ports_built = false;

std::unique_ptr<output_device> open_alsa_port(unsigned, MMRESULT *result)
{
    *result = MMSYSERR_BADDEVICEID;
    return nullptr;
}

std::vector<std::string> alsa_port_names()
{
    return {};
}
#endif

#ifndef SMF_HAVE_JACK
std::unique_ptr<output_device> open_jack_port(unsigned, MMRESULT *result)
{
    *result = MMSYSERR_BADDEVICEID;
    return nullptr;
}

std::vector<std::string> jack_port_names()
{
    return {};
}
#endif
