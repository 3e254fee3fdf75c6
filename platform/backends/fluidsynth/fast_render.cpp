#include "fast_render.h"

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <new>

#include "synth_messages.h"
#include "wav_file.h"
#ifdef SMF_HAVE_SNDFILE
#include "coded_file.h"
#endif
#include "../../devices.h"
#include "translation.h"

namespace smf {

namespace {

constexpr int64_t piece_frames = 512;
// Sound ends once every voice has finished and the output (reverb included) stays below this
// level, about -72 dBFS, for a tenth of a second.
constexpr int silence_level = 8;
constexpr int quiet_ms_needed = 100;

// Each read of the clock moves it on by a microsecond: a caller that polls until a due
// millisecond gets there, and messages sent one after another in the same millisecond stay
// within a fraction of a frame of it (a frame is 22.7 microseconds at 44.1 kHz).
constexpr uint64_t read_step_us = 1;

}  // namespace

namespace {

// The virtual time of one rendering. Only the playing thread reads and moves it.
struct render_clock final : clock {
    fast_render *render = nullptr;
    uint64_t start_us = 0;    // the clock's reading when the rendering began
    uint64_t elapsed_us = 0;  // virtual time since then

    uint64_t now_us() override
    {
        elapsed_us += read_step_us;
        return start_us + elapsed_us;
    }

    // A sleep renders its time, unless a stop comes first (defined below, with the rendering).
    void sleep_ms(uint32_t ms, const int *stop) override;
};

}  // namespace

struct fast_render {
    fluid_synth_t *synth;
    wav_file wav;  // the rate and path of every rendering; the file of a WAV one
#ifdef SMF_HAVE_SNDFILE
    coded_file coded;
#endif
    bool is_coded = false;  // written through libsndfile
    render_clock time;
    int64_t rendered = 0;      // frames of this rendering written so far
    int64_t limit_frames = 0;  // no more than this many
    int64_t quiet_frames = 0;  // frames since the output last rose above the silence level
    bool cut_short = false;    // a stop ended a sleep: the rest of the song's time is not rendered
    std::string failure;
};

namespace {

int64_t frame_now(const fast_render *render)
{
    uint64_t us = render->time.elapsed_us;
    return static_cast<int64_t>(us / 1000000 * render->wav.rate + us % 1000000 * render->wav.rate / 1000000);
}

// The synthesizer has gone quiet: no voice sounds and the output has stayed silent for a while.
bool silent(const fast_render *render)
{
    return render->quiet_frames >= render->wav.rate * quiet_ms_needed / 1000 &&
           fluid_synth_get_active_voice_count(render->synth) == 0;
}

// FluidSynth's own 16-bit output adds dither from a table it fills with rand() once per process,
// so the same song would render differently after anything else in the process drew random
// numbers first. Rounding its floating-point output gives the same file every time, and true
// silence where there is none.
void render_s16(fluid_synth_t *synth, int n, int16_t *samples)
{
    float left[piece_frames], right[piece_frames];
    fluid_synth_write_float(synth, n, left, 0, 1, right, 0, 1);
    for (int i = 0; i < n; ++i) {
        for (int side = 0; side < 2; ++side) {
            float value = (side ? right[i] : left[i]) * 32768.0f;
            value = value > 32767.0f ? 32767.0f : value < -32768.0f ? -32768.0f : value;
            samples[2 * i + side] = static_cast<int16_t>(std::lrint(value));
        }
    }
}

// Renders (or, while the synthesizer is silent, writes silence for) up to piece_frames frames.
// False once the file cannot be written.
bool render_piece(fast_render *render, int n)
{
    static const int16_t silence[piece_frames * 2] = {};
    int16_t samples[piece_frames * 2];
    const int16_t *out = silence;
    if (!silent(render)) {
        render_s16(render->synth, n, samples);
        int peak = 0;
        for (int i = 0; i < n * 2; ++i)
            peak = std::max(peak, std::abs(static_cast<int>(samples[i])));
        render->quiet_frames = peak <= silence_level ? render->quiet_frames + n : 0;
        out = samples;
    }
#ifdef SMF_HAVE_SNDFILE
    if (render->is_coded) {
        if (!coded_append(&render->coded, out, static_cast<uint32_t>(n))) {
            render->failure = render->coded.error;
            return false;
        }
        render->rendered += n;
        return true;
    }
#endif
    if (!wav_append(&render->wav, out, static_cast<uint32_t>(n))) {
        render->failure = render->wav.error;
        return false;
    }
    render->rendered += n;
    return true;
}

// Renders up to frame in pieces. False when a write failed, the limit was reached, or stop says
// to stop (then the rendering stays where it is).
bool render_to(fast_render *render, int64_t frame, const int *stop)
{
    if (render->cut_short)
        return true;
    if (frame > render->limit_frames) {
        frame = render->limit_frames;
        if (render->failure.empty()) {
            char text[1200];
            std::snprintf(text, sizeof text, translated("%s: 書き出しの上限 %.0f 秒に達しました"), render->wav.path.c_str(),
                          static_cast<double>(render->limit_frames) / render->wav.rate);
            render->failure = text;
        }
    }
    while (render->rendered < frame) {
        if (stop && stop_seen(stop)) {
            render->cut_short = true;
            return false;
        }
        if (!render_piece(render, static_cast<int>(std::min(frame - render->rendered, piece_frames))))
            return false;
    }
    return render->failure.empty();
}

void render_tail(fast_render *render)
{
    const int64_t quiet_needed = render->wav.rate * quiet_ms_needed / 1000;
    const int64_t limit = render->wav.rate * tail_limit_ms / 1000;
    render->quiet_frames = 0;
    for (int64_t done = 0; done < limit && render->quiet_frames < quiet_needed; done += piece_frames) {
        if (!render_piece(render, piece_frames))
            return;
        if (fluid_synth_get_active_voice_count(render->synth) != 0)
            render->quiet_frames = 0;
    }
}

void render_clock::sleep_ms(uint32_t ms, const int *stop)
{
    elapsed_us += static_cast<uint64_t>(ms) * 1000;
    render_to(render, frame_now(render), stop);
}

}  // namespace

fast_render *fast_render_start(fluid_synth_t *synth, uint32_t rate, const char *path, int format, bool append,
                               uint64_t start_us, double limit_seconds, std::string *error)
{
    fast_render *render = new (std::nothrow) fast_render;
    if (!render)
        return nullptr;
    render->synth = synth;
    render->time.render = render;
    // A whole millisecond, so that a song's due milliseconds fall on the same frames in every
    // rendering, whenever it starts.
    render->time.start_us = start_us / 1000 * 1000;
    double frames = limit_seconds * rate;
    render->limit_frames = frames > 0 && frames < 9e18 ? static_cast<int64_t>(frames) : INT64_MAX;
    if (format != RENDER_WAV) {
        render->wav.rate = rate;
        render->wav.path = path;
        render->is_coded = true;
#ifdef SMF_HAVE_SNDFILE
        if (coded_begin(&render->coded, path, rate, format))
            return render;
        *error = render->coded.error;
#else
        *error = std::string(path) + translated(": この形式では書き出せません");
#endif
        delete render;
        return nullptr;
    }
    // A file to continue that is there but not one this writer wrote in this format is refused
    // and left as it is: writing a new rendering over it would lose its bytes.
    struct stat there;
    bool continuing = append && stat(path, &there) == 0;
    if (continuing && !wav_continue(&render->wav, path, rate)) {
        *error = std::string(path) + translated(": このプレーヤーが同じ形式で書いたWAVファイルではないため、続きを書けません");
        delete render;
        return nullptr;
    }
    if (!continuing && !wav_begin(&render->wav, path, rate)) {
        *error = render->wav.error;
        delete render;
        return nullptr;
    }
    return render;
}

clock *fast_render_clock(fast_render *render)
{
    return &render->time;
}

const std::string &fast_render_failure(const fast_render *render)
{
    return render->failure;
}

bool fast_render_send(fast_render *render, const uint8_t *bytes, size_t length)
{
    if (!render_to(render, frame_now(render), nullptr) && !render->cut_short)
        return false;
    render->quiet_frames = 0;  // the message may make sound
    return apply_synth_message(render->synth, bytes, length);
}

bool fast_render_stop(fast_render *render)
{
    render_to(render, frame_now(render), nullptr);
    if (render->failure.empty())
        render_tail(render);
#ifdef SMF_HAVE_SNDFILE
    bool written = render->is_coded ? coded_finish(&render->coded) : wav_finish(&render->wav);
#else
    bool written = wav_finish(&render->wav);
#endif
    delete render;
    return written;
}

}  // namespace smf
