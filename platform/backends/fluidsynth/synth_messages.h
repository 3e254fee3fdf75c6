// One MIDI message, as a device receives it, applied to a FluidSynth synthesizer.
#ifndef PLATFORM_BACKENDS_SYNTH_MESSAGES_H
#define PLATFORM_BACKENDS_SYNTH_MESSAGES_H

#include <cstddef>
#include <cstdint>
#include <vector>

#include <fluidsynth.h>

namespace smf {

// Whether bytes hold a whole message: a channel message with its status byte (no running
// status), a system exclusive message starting with F0, or a system common or real-time one.
bool synth_message_complete(const uint8_t *bytes, size_t length);

// Applies a channel message, or a system exclusive message framed by F0 and F7. Messages a
// synthesizer has no use for (system common and real-time) are taken and ignored. False, and
// nothing done, when the message is not complete.
bool apply_synth_message(fluid_synth_t *synth, const uint8_t *bytes, size_t length);

// A system exclusive message that arrives in pieces, as a file's F7 escapes carry it: an F0
// piece without its F7, then pieces of data bytes, the last one ending with F7.
struct sysex_joiner {
    std::vector<uint8_t> pending;  // the message so far, F0 first
    bool open = false;             // a message has started and not yet ended
};

enum class join_result {
    apply,   // *message and *length hold a whole message to apply now
    hold,    // taken: the piece is kept for a message still open, or there was nothing to join
    refuse,  // memory ran out; the open message is dropped
};

// Takes one message as the device received it. A whole message, a real-time byte (which may come
// between pieces) and any other status message are applied as they are; the last two abandon an
// open system exclusive message, as on a device, except the real-time byte. Data bytes, or a
// lone F7, continue an open message; with none open they are taken and have no effect.
join_result join_sysex(sysex_joiner *joiner, const uint8_t *bytes, size_t length, const uint8_t **message,
                       size_t *message_length);

}  // namespace smf

#endif
