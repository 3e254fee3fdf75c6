// One MIDI message, as a device receives it, applied to a FluidSynth synthesizer.
#ifndef PLATFORM_POSIX_SYNTH_MESSAGES_H
#define PLATFORM_POSIX_SYNTH_MESSAGES_H

#include <cstddef>
#include <cstdint>

#include <fluidsynth.h>

// Whether bytes hold a whole message: a channel message with its status byte (no running
// status), a system exclusive message starting with F0, or a system common or real-time one.
bool synth_message_complete(const uint8_t *bytes, size_t length);

// Applies a channel message, or a system exclusive message framed by F0 and F7. Messages a
// synthesizer has no use for (system common and real-time) are taken and ignored. False, and
// nothing done, when the message is not complete.
bool apply_synth_message(fluid_synth_t *synth, const uint8_t *bytes, size_t length);

#endif
