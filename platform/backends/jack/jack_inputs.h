// The MIDI ports a JACK server offers to an output: its MIDI inputs that are not our own, in the
// server's order (registration order). Listing and opening both number the ports by this list.
#ifndef PLATFORM_BACKENDS_PORTS_JACK_INPUTS_H
#define PLATFORM_BACKENDS_PORTS_JACK_INPUTS_H

#include <string>
#include <vector>

#include <jack/jack.h>

namespace smf {

// The names, as client sees the server now; empty when it has none. May throw bad_alloc.
std::vector<std::string> jack_midi_inputs(jack_client_t *client);

// The backend's listing: the names as the server gives them, each followed by jack_name_suffix
// so that the list says which system a port is on.
void list_jack_ports(std::vector<std::string> *names);
constexpr const char *jack_name_suffix = " (JACK)";

}  // namespace smf

#endif
