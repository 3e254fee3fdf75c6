// Device 0's sound into a WAV file as fast as the processor allows. The rendering is its own
// clock: a playback on it reads the time of the sound rendered so far and sleeps by rendering,
// so its schedule runs without waiting, and each message is heard from the frame of the moment
// it was sent, as in real time. The clock belongs to this rendering alone; other playbacks and
// threads keep the system's.
//
// A sleep renders its time in pieces: a stop request or an interrupt ends it within a piece, a
// failed write at once. Once the synthesizer is silent, silence is written without rendering it.
#ifndef PLATFORM_BACKENDS_FLUIDSYNTH_FAST_RENDER_H
#define PLATFORM_BACKENDS_FLUIDSYNTH_FAST_RENDER_H

#include <cstddef>
#include <cstdint>
#include <string>

#include <fluidsynth.h>

#include "../../clock.h"

namespace smf {

struct fast_render;

// Creates path, or continues it when append is set and it is a WAV file of this format, and starts
// the clock at start_us. At most limit_seconds of sound are rendered. Null, with *error saying why,
// when the file cannot be created or memory ran out.
// format: RENDER_* (devices.h); append is for WAV only.
fast_render *fast_render_start(fluid_synth_t *synth, uint32_t rate, const char *path, int format, bool append,
                               uint64_t start_us, double limit_seconds, std::string *error);

// The rendering's clock.
clock *fast_render_clock(fast_render *render);

// Renders up to the clock's present moment, then applies the message. False when the file can
// no longer be written, the limit is reached, or the message is not complete.
bool fast_render_send(fast_render *render, const uint8_t *bytes, size_t length);

// Why sends fail: the file's failure or the limit; empty while they do not.
const std::string &fast_render_failure(const fast_render *render);

// Renders up to this moment (unless a stop cut the rendering short), then on until the sound has
// died away (at most tail_limit_ms); finishes the file and frees render. False when a write failed.
bool fast_render_stop(fast_render *render);

// The longest release tail rendered after the last message.
constexpr int tail_limit_ms = 5000;

}  // namespace smf

#endif
