#include "wav_render.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>
#include <time.h>
#include <vector>

#include "synth_messages.h"
#include "wav_file.h"

namespace smf {

namespace {

// How far the rendering keeps behind the clock. Exactness does not depend on it (the lock sees to
// that, see render_loop); it lets each pass take the messages of a stretch of time together
// rather than chase the clock frame by frame.
constexpr int64_t behind_ms = 20;
constexpr auto nap = std::chrono::milliseconds(5);
constexpr int64_t piece_frames = 512;

struct stamped_message {
    int64_t frame;  // the frame matching the moment the message arrived
    std::vector<uint8_t> bytes;
};

int64_t now_ns()
{
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

}  // namespace

struct wav_render {
    fluid_synth_t *synth;
    wav_file wav;
    int64_t start_ns;   // the moment frame 0 stands for
    int64_t rendered;   // frames written so far; only the render thread touches it
    std::atomic<bool> write_failed{false};
    std::mutex lock;    // guards pending and stopping
    std::condition_variable wake;
    std::deque<stamped_message> pending;  // in arrival order, which is frame order
    bool stopping = false;
    std::thread thread;
};

namespace {

int64_t frame_at(const wav_render *render, int64_t ns)
{
    // Whole seconds apart, so that the product cannot overflow however long the device is open.
    int64_t since = ns - render->start_ns;
    int64_t rate = render->wav.rate;
    return since / 1000000000 * rate + since % 1000000000 * rate / 1000000000;
}

// FluidSynth takes a message between its 64-frame blocks: rendering stops at the message's
// frame, so it sounds from the next block boundary, at most 1.45 ms late at 44.1 kHz.
void render_to(wav_render *render, int64_t frame)
{
    int16_t samples[piece_frames * 2];
    while (render->rendered < frame && !render->wav.failed) {
        int count = static_cast<int>(std::min(frame - render->rendered, piece_frames));
        fluid_synth_write_s16(render->synth, count, samples, 0, 2, samples, 1, 2);
        wav_append(&render->wav, samples, static_cast<uint32_t>(count));
        render->rendered += count;
    }
    if (render->wav.failed)
        render->write_failed.store(true, std::memory_order_relaxed);
}

// Messages are stamped and queued under the lock, and the thread reads the clock under the same
// lock: a message it has not taken yet always falls after the frame it renders up to, so every
// message lands at its own frame however late the thread itself runs.
void render_loop(wav_render *render)
{
    std::vector<stamped_message> due;
    std::unique_lock<std::mutex> hold(render->lock);
    for (;;) {
        bool stopping = render->wake.wait_for(hold, nap, [render] { return render->stopping; });
        int64_t target = frame_at(render, now_ns());
        if (!stopping)
            target -= behind_ms * render->wav.rate / 1000;
        while (!render->pending.empty() && (stopping || render->pending.front().frame < target)) {
            due.push_back(std::move(render->pending.front()));
            render->pending.pop_front();
        }
        hold.unlock();
        for (const stamped_message &message : due) {
            render_to(render, message.frame);
            apply_synth_message(render->synth, message.bytes.data(), message.bytes.size());
        }
        due.clear();
        render_to(render, target);
        if (stopping)
            return;
        hold.lock();
    }
}

}  // namespace

wav_render *wav_render_start(fluid_synth_t *synth, uint32_t rate, const char *path)
{
    wav_render *render = new (std::nothrow) wav_render;
    if (!render)
        return nullptr;
    render->synth = synth;
    render->rendered = 0;
    if (!wav_begin(&render->wav, path, rate)) {
        delete render;
        return nullptr;
    }
    render->start_ns = now_ns();
    try {
        render->thread = std::thread(render_loop, render);
    } catch (const std::system_error &) {
        wav_finish(&render->wav);
        delete render;
        return nullptr;
    }
    return render;
}

bool wav_render_send(wav_render *render, const uint8_t *bytes, size_t length)
{
    if (render->write_failed.load(std::memory_order_relaxed))
        return false;
    try {
        stamped_message message{0, std::vector<uint8_t>(bytes, bytes + length)};
        std::lock_guard<std::mutex> hold(render->lock);
        message.frame = frame_at(render, now_ns());
        render->pending.push_back(std::move(message));
    } catch (const std::bad_alloc &) {
        return false;
    }
    return true;
}

bool wav_render_stop(wav_render *render)
{
    {
        std::lock_guard<std::mutex> hold(render->lock);
        render->stopping = true;
    }
    render->wake.notify_one();
    render->thread.join();
    bool written = wav_finish(&render->wav);
    delete render;
    return written;
}

}  // namespace smf
