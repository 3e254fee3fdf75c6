// The MIDI ports a JACK server offers to an output, as open_jack_port numbers them.
#include "jack_inputs.h"

#include <new>

#include "port_backends.h"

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

std::vector<std::string> jack_port_names()
{
    // Never starting a server: with none running this fails at once.
    const std::string client = new_client_name() + "_list";
    jack_status_t status;
    jack_client_t *lister = jack_client_open(client.c_str(), JackNoStartServer, &status);
    if (!lister)
        return {};
    std::vector<std::string> names;
    try {
        names = jack_midi_inputs(lister);
    } catch (const std::bad_alloc &) {
        names.clear();
    }
    jack_client_close(lister);
    return names;
}
