// What the two port backends share: how our own clients are named, and the opening of a port by
// its position in the system's list. Each backend is built where its library is found; the one
// that is not has stand-ins that find no ports.
#ifndef PLATFORM_POSIX_PORTS_PORT_BACKENDS_H
#define PLATFORM_POSIX_PORTS_PORT_BACKENDS_H

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "../output_device.h"

// A fresh name for one of our clients: smf_song_<pid>_<n>. Being unique, no server renames it.
std::string new_client_name();

// True for a port ("client:port" or RtMidi's ALSA "client:port c:p") of one of our own clients.
bool is_own_port(const std::string &name);

// The short name of the output port each device registers.
extern const char *const own_port_name;

// True in a build with the ALSA sequencer backend.
extern const bool alsa_ports_built;

// True when the system has an ALSA sequencer to talk to.
bool alsa_sequencer_present();

// Device index (0-based) on the ALSA sequencer or on a running JACK server. Null with *result
// MMSYSERR_BADDEVICEID when there is no such port (no server at all included).
std::unique_ptr<output_device> open_alsa_port(unsigned index, MMRESULT *result);
std::unique_ptr<output_device> open_jack_port(unsigned index, MMRESULT *result);

// The ports each backend opens, by the index it takes: the system's names, ours left out.
std::vector<std::string> alsa_port_names();
std::vector<std::string> jack_port_names();

#endif
