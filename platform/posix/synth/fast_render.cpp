#include "fast_render.h"

#include <algorithm>
#include <cstdlib>
#include <new>
#include <string>

#include "../render_clock.h"
#include "synth_messages.h"
#include "wav_file.h"

namespace {

constexpr int64_t piece_frames = 512;
// The tail ends once every voice has finished and the output (reverb included) stays below
// this level, about -72 dBFS, for a tenth of a second.
constexpr int silence_level = 8;
constexpr int quiet_ms_needed = 100;

// The file the last rendering at once finished, which the next one continues.
struct finished_file {
    std::string path;
    uint32_t frames = 0;
};
finished_file last_file;

}  // namespace

struct fast_render {
    fluid_synth_t *synth;
    wav_file wav;
    int64_t rendered = 0;  // frames of this opening written so far
};

namespace {

int64_t frame_now(const fast_render *render)
{
    uint64_t us = render_clock_us();
    return static_cast<int64_t>(us / 1000000 * render->wav.rate + us % 1000000 * render->wav.rate / 1000000);
}

// Renders count frames; returns the largest sample magnitude among them.
int render_frames(fast_render *render, int64_t count)
{
    int16_t samples[piece_frames * 2];
    int peak = 0;
    while (count > 0) {
        int n = static_cast<int>(std::min(count, piece_frames));
        fluid_synth_write_s16(render->synth, n, samples, 0, 2, samples, 1, 2);
        wav_append(&render->wav, samples, static_cast<uint32_t>(n));
        for (int i = 0; i < n * 2; ++i)
            peak = std::max(peak, std::abs(static_cast<int>(samples[i])));
        render->rendered += n;
        count -= n;
    }
    return peak;
}

// FluidSynth takes a message between its 64-frame blocks, so it sounds from the block after the
// frame, as in the real-time rendering.
void render_to(fast_render *render, int64_t frame)
{
    if (frame > render->rendered)
        render_frames(render, frame - render->rendered);
}

void render_tail(fast_render *render)
{
    const int64_t quiet_needed = render->wav.rate * quiet_ms_needed / 1000;
    const int64_t limit = render->wav.rate * tail_limit_ms / 1000;
    int64_t quiet = 0;
    for (int64_t done = 0; done < limit && quiet < quiet_needed; done += piece_frames) {
        bool silent = render_frames(render, piece_frames) <= silence_level &&
                      fluid_synth_get_active_voice_count(render->synth) == 0;
        quiet = silent ? quiet + piece_frames : 0;
    }
}

bool open_file(fast_render *render, const char *path, uint32_t rate)
{
    if (last_file.path == path && wav_continue(&render->wav, path, rate, last_file.frames))
        return true;
    return wav_begin(&render->wav, path, rate);
}

}  // namespace

fast_render *fast_render_start(fluid_synth_t *synth, uint32_t rate, const char *path)
{
    fast_render *render = new (std::nothrow) fast_render;
    if (!render)
        return nullptr;
    render->synth = synth;
    if (!open_file(render, path, rate)) {
        delete render;
        return nullptr;
    }
    try {
        last_file.path = path;
    } catch (const std::bad_alloc &) {
        wav_finish(&render->wav);
        delete render;
        return nullptr;
    }
    last_file.frames = 0;  // until this one is finished, there is nothing sound to continue
    render_clock_start(timeGetTime());
    return render;
}

bool fast_render_send(fast_render *render, const uint8_t *bytes, size_t length)
{
    render_to(render, frame_now(render));
    if (render->wav.failed)
        return false;
    return apply_synth_message(render->synth, bytes, length);
}

bool fast_render_stop(fast_render *render)
{
    render_to(render, frame_now(render));
    render_tail(render);
    render_clock_stop();
    bool written = wav_finish(&render->wav);
    last_file.frames = written ? render->wav.frames : 0;
    if (!written)
        last_file.path.clear();
    delete render;
    return written;
}
