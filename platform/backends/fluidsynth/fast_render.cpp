#include "fast_render.h"

#include <algorithm>
#include <cstdlib>
#include <new>

#include "../../stop.h"
#include "synth_messages.h"
#include "wav_file.h"

namespace smf {

namespace {

constexpr int64_t piece_frames = 512;
// The tail ends once every voice has finished and the output (reverb included) stays below
// this level, about -72 dBFS, for a tenth of a second.
constexpr int silence_level = 8;
constexpr int quiet_ms_needed = 100;

// Each read of the clock moves it on by a microsecond: a caller that polls until a due
// millisecond gets there, and messages sent one after another in the same millisecond stay
// within a fraction of a frame of it (a frame is 22.7 microseconds at 44.1 kHz).
constexpr uint64_t read_step_us = 1;

// The virtual time of one rendering. Only the playing thread reads and moves it.
struct render_clock final : clock {
    uint64_t start_us = 0;    // the clock's reading when the rendering began
    uint64_t elapsed_us = 0;  // virtual time since then

    uint64_t now_us() override
    {
        elapsed_us += read_step_us;
        return start_us + elapsed_us;
    }

    // A sleep takes no time: the sound of the time slept is rendered when the next message
    // comes, or at the end.
    void sleep_ms(uint32_t ms, const int *) override { elapsed_us += static_cast<uint64_t>(ms) * 1000; }
};

}  // namespace

struct fast_render {
    fluid_synth_t *synth;
    wav_file wav;
    render_clock time;
    int64_t rendered = 0;  // frames of this rendering written so far
};

namespace {

int64_t frame_now(const fast_render *render)
{
    uint64_t us = render->time.elapsed_us;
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

}  // namespace

fast_render *fast_render_start(fluid_synth_t *synth, uint32_t rate, const char *path, bool append,
                               uint64_t start_us)
{
    fast_render *render = new (std::nothrow) fast_render;
    if (!render)
        return nullptr;
    render->synth = synth;
    // A whole millisecond, so that a song's due milliseconds fall on the same frames in every
    // rendering, whenever it starts.
    render->time.start_us = start_us / 1000 * 1000;
    if (!(append && wav_continue(&render->wav, path, rate)) && !wav_begin(&render->wav, path, rate)) {
        delete render;
        return nullptr;
    }
    return render;
}

clock *fast_render_clock(fast_render *render)
{
    return &render->time;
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
    bool written = wav_finish(&render->wav);
    delete render;
    return written;
}

}  // namespace smf
