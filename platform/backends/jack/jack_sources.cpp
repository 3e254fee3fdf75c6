// The MIDI ports a JACK server offers to an input, as the JACK input backend numbers them.
#include "jack_sources.h"

#include <new>

#include "../port_clients.h"
#include "jack_calls.h"
#include "jack_inputs.h"

namespace smf {

std::vector<std::string> jack_midi_sources(jack_client_t *client)
{
    std::vector<std::string> names;
    const char **ports = jack_get_ports(client, nullptr, JACK_DEFAULT_MIDI_TYPE, JackPortIsOutput);
    if (!ports)
        return names;
    try {
        for (const char **p = ports; *p; ++p)
            if (!is_own_port(*p))
                names.push_back(*p);
    } catch (...) {
        jack_free(ports);
        throw;
    }
    jack_free(ports);
    return names;
}

void list_jack_sources(std::vector<std::string> *names)
{
    quiet_jack quiet;
    jack_client_t *lister = open_client_bounded(new_client_name() + "_list");
    if (!lister)
        return;
    try {
        for (const std::string &port : jack_midi_sources(lister))
            names->push_back(port + jack_name_suffix);
    } catch (const std::bad_alloc &) {
        close_client_bounded(lister, nullptr, true);
        throw;
    }
    close_client_bounded(lister, nullptr, true);
}

}  // namespace smf
