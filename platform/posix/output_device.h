// What the MIDI output operations need of one opened device on POSIX: a system port (RtMidi)
// or the built-in synthesizer. Each backend lives in its own file behind this interface.
#ifndef PLATFORM_POSIX_OUTPUT_DEVICE_H
#define PLATFORM_POSIX_OUTPUT_DEVICE_H

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "../midi_out.h"

struct output_device {
    virtual ~output_device() = default;
    // Sends one complete message (a channel message, or a system exclusive message with its F0
    // and F7). Returns false when it was not delivered; never blocks for more than a bounded time.
    virtual bool send(const uint8_t *bytes, size_t length) = 0;
};

// Device 0's name, as midiOutGetDevCaps gives it.
extern const char *const synth_device_name;

// Device 0. Fails with a non-zero result when no synthesizer can be started here.
std::unique_ptr<output_device> open_synth_device(MMRESULT *result);

// Devices 1 to N: the system's MIDI output port number index (0-based) in the order the system
// lists them. Fails with MMSYSERR_BADDEVICEID when there is no such port.
std::unique_ptr<output_device> open_port_device(unsigned index, MMRESULT *result);

// The names of the ports open_port_device opens, in its order; empty when there are none.
std::vector<std::string> list_port_names();

#endif
