// A MIDI input as the recorder sees it: packets of bytes as the system delivers them (a whole
// message, several, or a piece of a long system exclusive message; running status kept), each
// with the time the system itself gave it, converted to microseconds on the input's own clock.
// Each backend (platform/backends/*) implements it beside its output; the recorder never learns
// which one it has. The numbered list of inputs is made like the outputs' (devices.h), from the
// input backends in registration order.
#ifndef PLATFORM_INPUT_H
#define PLATFORM_INPUT_H

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "devices.h"

namespace smf {

// Called on the system's thread, which may be a real-time one (JACK's process thread): it must
// neither allocate nor block. stamp_us is on the clock now_us() reads.
using input_receive = void (*)(void *context, const uint8_t *bytes, uint32_t length, uint64_t stamp_us);

struct input_device {
    // Stops delivery (as stop) and releases the port.
    virtual ~input_device() = default;

    // From now on each packet goes to receive(context, ...). False when the system refused.
    virtual bool start(input_receive receive, void *context) = 0;
    // No call of receive begins after it, and none is still running when it returns.
    virtual void stop() = 0;

    // The input's clock now, the one its stamps are on (JACK's microseconds, the sequencer
    // queue's real time, the milliseconds since Windows started the input).
    virtual uint64_t now_us() = 0;

    // True once the source went away (unplugged, its program ended, the server stopped): nothing
    // more will come.
    virtual bool gone() = 0;

    // The port others connect to, for a port of our own ("smfrec:in"); empty otherwise.
    virtual std::string own_name() { return std::string(); }
};

// One input backend.
struct input_backend {
    const char *system;
    // Appends the names of its sources, in the order open takes them.
    void (*list)(std::vector<std::string> *names);
    std::unique_ptr<input_device> (*open)(unsigned index, open_failure *failure);
    // A port of our own called name that other programs send to; null where the system has none.
    std::unique_ptr<input_device> (*open_own)(const char *name, open_failure *failure);
};

// Every source's whole name, from one look at the system (each name says its system).
std::vector<std::string> input_names();

// Opens source id of that list; null with the failure filled in when it cannot.
std::unique_ptr<input_device> open_input(unsigned id, open_failure *failure);

// A port of our own called name, on the last registered system that can offer one now (JACK
// where a server runs, else the ALSA sequencer).
std::unique_ptr<input_device> open_own_input(const char *name, open_failure *failure);

// The input backends in registration order (for the tests of the registry).
const input_backend *const *registered_input_backends(size_t *count);

}  // namespace smf

#endif
