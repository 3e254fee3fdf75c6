// Device 0's sound into a WAV file in real time: each message is stamped with the monotonic
// clock as it arrives and applied at the matching frame by a render thread that keeps a little
// behind the clock, so the file sounds as the speakers would have at those moments.
#ifndef PLATFORM_BACKENDS_WAV_RENDER_H
#define PLATFORM_BACKENDS_WAV_RENDER_H

#include <cstddef>
#include <cstdint>

#include <fluidsynth.h>

namespace smf {

struct wav_render;

// Creates path and starts rendering synth into it from now on; from then on only the render
// thread touches synth, until wav_render_stop. Null when the file cannot be created or the
// thread cannot start.
wav_render *wav_render_start(fluid_synth_t *synth, uint32_t rate, const char *path);

// Hands one message (as apply_synth_message takes it) to the render thread, to be heard from
// this moment. False when memory ran out or the file can no longer be written.
bool wav_render_send(wav_render *render, const uint8_t *bytes, size_t length);

// Renders up to this moment with every message sent, finishes the file and frees render.
// False when some of the file could not be written.
bool wav_render_stop(wav_render *render);

}  // namespace smf

#endif
