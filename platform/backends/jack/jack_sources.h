// The MIDI ports a JACK server offers to an input: its MIDI outputs that are not our own, in the
// server's order. Listing and opening both number the sources by this list.
#ifndef PLATFORM_BACKENDS_JACK_JACK_SOURCES_H
#define PLATFORM_BACKENDS_JACK_JACK_SOURCES_H

#include <string>
#include <vector>

#include <jack/jack.h>

namespace smf {

// The names, as client sees the server now. May throw bad_alloc.
std::vector<std::string> jack_midi_sources(jack_client_t *client);

// The input backend's listing: the names followed by " (JACK)".
void list_jack_sources(std::vector<std::string> *names);

}  // namespace smf

#endif
