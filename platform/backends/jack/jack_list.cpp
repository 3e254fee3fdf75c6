// The MIDI ports a JACK server offers to an output, as the JACK backend numbers them.
#include "jack_inputs.h"

#include <new>

#include "../port_clients.h"
#include "jack_calls.h"

namespace smf {

std::vector<std::string> jack_midi_inputs(jack_client_t *client)
{
    std::vector<std::string> names;
    const char **ports = jack_get_ports(client, nullptr, JACK_DEFAULT_MIDI_TYPE, JackPortIsInput);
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

void list_jack_ports(std::vector<std::string> *names)
{
    quiet_jack quiet;
    // Never starting a server: with none running this fails at once.
    const std::string client = new_client_name() + "_list";
    jack_client_t *lister = open_client_bounded(client);
    if (!lister)
        return;
    try {
        for (const std::string &port : jack_midi_inputs(lister))
            names->push_back(port + jack_name_suffix);
    } catch (const std::bad_alloc &) {
        close_client_bounded(lister, nullptr, true);
        throw;
    }
    close_client_bounded(lister, nullptr, true);
}

}  // namespace smf
