// Device 0's sound into a WAV file as fast as the processor allows (platform_synth_render_to_wav_at_once):
// messages are applied at the frame of the virtual moment they were sent (render_clock.h), and
// the rendering itself happens only when a message comes and at the end.
#ifndef PLATFORM_POSIX_SYNTH_FAST_RENDER_H
#define PLATFORM_POSIX_SYNTH_FAST_RENDER_H

#include <cstddef>
#include <cstdint>

#include <fluidsynth.h>

struct fast_render;

// Creates path, or continues it when the last rendering at once finished that same file, and
// starts the virtual clock. Null when the file cannot be created or memory ran out.
fast_render *fast_render_start(fluid_synth_t *synth, uint32_t rate, const char *path);

// Renders up to this virtual moment, then applies the message. False when the file can no
// longer be written or the message is not complete.
bool fast_render_send(fast_render *render, const uint8_t *bytes, size_t length);

// Renders up to this moment, then on until the sound has died away (at most tail_limit_ms);
// finishes the file, stops the virtual clock and frees render. False when a write failed.
bool fast_render_stop(fast_render *render);

// The longest release tail rendered after the last message.
constexpr int tail_limit_ms = 5000;

#endif
