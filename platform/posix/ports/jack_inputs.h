// The MIDI ports a JACK server offers to an output: its MIDI inputs that are not our own, in the
// server's order (registration order). Listing and opening both number the ports by this list.
#ifndef PLATFORM_POSIX_PORTS_JACK_INPUTS_H
#define PLATFORM_POSIX_PORTS_JACK_INPUTS_H

#include <string>
#include <vector>

#include <jack/jack.h>

// The names, as client sees the server now; empty when it has none. May throw bad_alloc.
std::vector<std::string> jack_midi_inputs(jack_client_t *client);

#endif
