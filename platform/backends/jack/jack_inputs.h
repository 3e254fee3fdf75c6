// The MIDI ports a JACK server offers to an output: its MIDI inputs that are not our own, in the
// server's order (registration order). Listing and opening both number the ports by this list.
#ifndef PLATFORM_BACKENDS_PORTS_JACK_INPUTS_H
#define PLATFORM_BACKENDS_PORTS_JACK_INPUTS_H

#include <string>
#include <vector>

#include <jack/jack.h>

namespace smf {

// The server's MIDI ports of one direction (JackPortIsInput: what an output sends to;
// JackPortIsOutput: what an input records from) that are not our own, in the server's order; the
// listing tries again while a busy server refuses and says when it never answered.
std::vector<std::string> jack_midi_ports(jack_client_t *client, unsigned long direction);
void list_jack_midi_ports(std::vector<std::string> *names, unsigned long direction);

// The names, as client sees the server now; empty when it has none. May throw bad_alloc.
std::vector<std::string> jack_midi_inputs(jack_client_t *client);

// The backend's listing: the names as the server gives them, each followed by jack_name_suffix
// so that the list says which system a port is on.
void list_jack_ports(std::vector<std::string> *names);
constexpr const char *jack_name_suffix = " (JACK)";

}  // namespace smf

#endif
