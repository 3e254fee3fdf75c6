// What the two port backends share: how our own clients are named, RtMidi made quiet, and the
// opening of a port by its position in the system's list.
#ifndef PLATFORM_POSIX_PORTS_PORT_BACKENDS_H
#define PLATFORM_POSIX_PORTS_PORT_BACKENDS_H

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include <RtMidi.h>

#include "../output_device.h"

// A fresh name for one of our clients: smf_song_<pid>_<n>. Being unique, no server renames it.
std::string new_client_name();

// True for a port ("client:port" or RtMidi's ALSA "client:port c:p") of one of our own clients.
bool is_own_port(const std::string &name);

// The short name of the output port each device registers.
extern const char *const own_port_name;

// An RtMidi output on api whose errors set *failed instead of printing or throwing; null when
// the api cannot be used here.
std::unique_ptr<RtMidiOut> new_quiet_rtmidi(RtMidi::Api api, const std::string &client,
                                            std::atomic<bool> *failed);

// Hands one whole message (a system exclusive message as one event) to an output made by
// new_quiet_rtmidi; false when RtMidi threw or reported an error through *failed.
bool rtmidi_send(RtMidiOut &out, std::atomic<bool> *failed, const uint8_t *bytes, size_t length);

// The number under which RtMidi lists the port called name, or -1.
long rtmidi_port_number(RtMidiOut &out, const std::string &name);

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
