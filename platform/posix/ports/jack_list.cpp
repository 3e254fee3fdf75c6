// The MIDI ports a JACK server offers to an output: its MIDI inputs, in the server's order
// (registration order), as open_jack_port numbers them.
#include <new>

#include <jack/jack.h>

#include "port_backends.h"

std::vector<std::string> jack_port_names()
{
    std::vector<std::string> names;
    // Never starting a server: with none running this fails at once.
    const std::string client = new_client_name() + "_list";
    jack_status_t status;
    jack_client_t *lister = jack_client_open(client.c_str(), JackNoStartServer, &status);
    if (!lister)
        return names;
    if (const char **ports = jack_get_ports(lister, nullptr, JACK_DEFAULT_MIDI_TYPE, JackPortIsInput)) {
        try {
            for (const char **p = ports; *p; ++p)
                if (!is_own_port(*p))
                    names.push_back(*p);
        } catch (const std::bad_alloc &) {
            names.clear();
        }
        jack_free(ports);
    }
    jack_client_close(lister);
    return names;
}
