// The MIDI ports a JACK server offers to an input, as the JACK input backend numbers them.
#include "jack_sources.h"

#include "jack_inputs.h"

namespace smf {

std::vector<std::string> jack_midi_sources(jack_client_t *client)
{
    return jack_midi_ports(client, JackPortIsOutput);
}

void list_jack_sources(std::vector<std::string> *names)
{
    list_jack_midi_ports(names, JackPortIsOutput);
}

}  // namespace smf
