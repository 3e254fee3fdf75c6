// One recording: the input's callback puts each packet into the queue (and does nothing else);
// the recorder's thread empties it every millisecond into the stream of whole messages and the
// take; the stop ends the take and the save writes it.
#include <atomic>
#include <chrono>
#include <cmath>
#include <mutex>
#include <new>
#include <string>
#include <system_error>
#include <thread>

#include "packet_queue.h"
#include "recorder_core.h"
#include "take.h"
#include "take_file.h"
#include "song_merge.h"

struct smf_recorder {
    std::unique_ptr<smf::input_device> input;
    smf::packet_queue queue;
    smf::midi_stream stream;
    smf::take kept;
    int32_t tempo_us = 500000;
    std::string port_name;
    std::string detail;

    enum { OPENED, RECORDING, STOPPED };
    std::atomic<int> stage{OPENED};  // read by smf_recorder_status on any thread; stop_us is set before STOPPED
    bool own_thread = true;
    std::thread drainer;
    std::atomic<bool> draining{false};
    std::mutex drain_lock;  // the take: the recorder's thread, or a status asked without one
    std::atomic<uint64_t> origin_us{0};
    uint64_t stop_us = 0;

    // For the display, from any thread.
    std::atomic<unsigned long> messages{0};
    std::atomic<int> last_note{-1};
    std::atomic<int> last_channel{0};
    std::atomic<unsigned long> broken{0};
};

namespace smf {

namespace {

void on_packet(void *context, const uint8_t *bytes, uint32_t length, uint64_t stamp_us)
{
    static_cast<smf_recorder *>(context)->queue.push(bytes, length, stamp_us);
}

void drain(smf_recorder &r)
{
    std::lock_guard<std::mutex> hold(r.drain_lock);
    static thread_local std::vector<uint8_t> bytes;
    packet_head head;
    while (r.queue.pop(&head, &bytes)) {
        if (head.lost_before)
            r.stream.lose(r.kept);
        r.stream.feed(bytes.data(), head.length, head.stamp_us, r.kept);
    }
    r.messages.store(static_cast<unsigned long>(r.kept.messages.size()));
    r.last_note.store(r.kept.last_note);
    r.last_channel.store(r.kept.last_channel);
    r.broken.store(static_cast<unsigned long>(r.kept.broken_sysex));
}

int32_t tempo_of(double bpm)
{
    if (!(bpm > 0))
        bpm = 120;
    double us = std::round(60000000.0 / bpm);
    return static_cast<int32_t>(us < 1 ? 1 : us > 16777215 ? 16777215 : us);
}

int reason_of(const open_failure &failure)
{
    switch (failure.why) {
    case OPEN_NO_SUCH_DEVICE: return SMF_RECORDER_NO_SUCH_INPUT;
    case OPEN_NO_MEMORY: return SMF_RECORDER_NO_MEMORY;
    case OPEN_NOT_BUILT: return SMF_RECORDER_NOT_BUILT;
    default: return SMF_RECORDER_FAILED;
    }
}

}  // namespace

smf_recorder *recorder_on(std::unique_ptr<input_device> input, const smf_recording *recording, int *reason,
                          bool own_thread)
{
    smf_recording defaults;
    smf_recording_init(&defaults);
    const smf_recording &asked = recording ? *recording : defaults;
    smf_recorder *r = new (std::nothrow) smf_recorder;
    if (!r || !r->queue.allocate(asked.queue_bytes ? asked.queue_bytes : 4u << 20)) {
        delete r;
        if (reason)
            *reason = SMF_RECORDER_NO_MEMORY;
        return nullptr;
    }
    try {
        r->port_name = input->own_name();
    } catch (const std::bad_alloc &) {
    }
    r->input = std::move(input);
    r->tempo_us = tempo_of(asked.tempo);
    r->kept.keep_realtime = asked.keep_realtime != 0;
    r->own_thread = own_thread;
    if (reason)
        *reason = SMF_RECORDER_OK;
    return r;
}

}  // namespace smf

using smf::recorder_on;

void smf_recording_init(smf_recording *recording)
{
    if (!recording)
        return;
    *recording = smf_recording{};
    recording->tempo = 120;
}

smf_recorder *smf_recorder_open(unsigned id, const smf_recording *recording, int *reason)
{
    smf::open_failure failure;
    std::unique_ptr<smf::input_device> input = smf::open_input(id, &failure);
    if (!input) {
        if (reason)
            *reason = smf::reason_of(failure);
        return nullptr;
    }
    return recorder_on(std::move(input), recording, reason);
}

smf_recorder *smf_recorder_open_port(const char *name, const smf_recording *recording, int *reason)
{
    if (!name || !*name) {
        if (reason)
            *reason = SMF_RECORDER_NULL;
        return nullptr;
    }
    smf::open_failure failure;
    std::unique_ptr<smf::input_device> input = smf::open_own_input(name, &failure);
    if (!input) {
        if (reason)
            *reason = smf::reason_of(failure);
        return nullptr;
    }
    return recorder_on(std::move(input), recording, reason);
}

const char *smf_recorder_port_name(smf_recorder *recorder)
{
    return recorder ? recorder->port_name.c_str() : "";
}

int smf_recorder_start(smf_recorder *recorder)
{
    if (!recorder)
        return SMF_RECORDER_NULL;
    if (recorder->stage != smf_recorder::OPENED)
        return SMF_RECORDER_OUT_OF_TURN;
    recorder->origin_us.store(recorder->input->now_us());
    if (recorder->own_thread) {
        recorder->draining.store(true);
        try {
            recorder->drainer = std::thread([recorder] {
                while (recorder->draining.load()) {
                    smf::drain(*recorder);
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                }
            });
        } catch (const std::system_error &) {
            recorder->draining.store(false);
            return SMF_RECORDER_NO_MEMORY;
        }
    }
    if (!recorder->input->start(smf::on_packet, recorder)) {
        recorder->draining.store(false);
        if (recorder->drainer.joinable())
            recorder->drainer.join();
        return SMF_RECORDER_FAILED;
    }
    recorder->stage = smf_recorder::RECORDING;
    return SMF_RECORDER_OK;
}

int smf_recorder_mark_start(smf_recorder *recorder)
{
    if (!recorder)
        return SMF_RECORDER_NULL;
    recorder->origin_us.store(recorder->input->now_us());
    return SMF_RECORDER_OK;
}

int smf_recorder_stop(smf_recorder *recorder)
{
    if (!recorder)
        return SMF_RECORDER_NULL;
    if (recorder->stage != smf_recorder::RECORDING)
        return SMF_RECORDER_OUT_OF_TURN;
    recorder->stop_us = recorder->input->now_us();
    recorder->input->stop();
    recorder->draining.store(false);
    if (recorder->drainer.joinable())
        recorder->drainer.join();
    smf::drain(*recorder);  // what came in before the input stopped
    std::lock_guard<std::mutex> hold(recorder->drain_lock);
    if (recorder->stop_us < recorder->origin_us.load())
        recorder->stop_us = recorder->origin_us.load();
    recorder->kept.end_at(recorder->stop_us);
    recorder->messages.store(static_cast<unsigned long>(recorder->kept.messages.size()));
    recorder->stage = smf_recorder::STOPPED;
    return SMF_RECORDER_OK;
}

int smf_recorder_status(smf_recorder *recorder, smf_recorder_state *state)
{
    if (!recorder || !state)
        return SMF_RECORDER_NULL;
    if (!recorder->own_thread && recorder->stage == smf_recorder::RECORDING)
        smf::drain(*recorder);
    const uint64_t origin = recorder->origin_us.load();
    const uint64_t now = recorder->stage == smf_recorder::STOPPED ? recorder->stop_us
                         : recorder->stage == smf_recorder::RECORDING ? recorder->input->now_us()
                                                                      : origin;
    state->seconds = now > origin ? static_cast<double>(now - origin) / 1e6 : 0.0;
    state->messages = recorder->messages.load();
    state->last_note = recorder->last_note.load();
    state->last_channel = recorder->last_channel.load();
    state->overflows = static_cast<unsigned long>(recorder->queue.dropped());
    state->broken_sysex = recorder->broken.load();
    state->source_gone = recorder->input->gone() ? 1 : 0;
    return SMF_RECORDER_OK;
}

int smf_recorder_save(smf_recorder *recorder, const char *path)
{
    if (!recorder || !path)
        return SMF_RECORDER_NULL;
    if (recorder->stage != smf_recorder::STOPPED)
        return SMF_RECORDER_OUT_OF_TURN;
    recorder->detail.clear();
    try {
        return smf::write_take(recorder->kept, {recorder->origin_us.load(), recorder->stop_us, recorder->tempo_us},
                               path, &recorder->detail);
    } catch (const std::bad_alloc &) {
        return SMF_RECORDER_NO_MEMORY;
    }
}

int smf_recorder_save_merged(smf_recorder *recorder, const char *song_path, const char *path)
{
    if (!recorder || !path || !song_path)
        return SMF_RECORDER_NULL;
    if (recorder->stage != smf_recorder::STOPPED)
        return SMF_RECORDER_OUT_OF_TURN;
    recorder->detail.clear();
    try {
        return smf::write_merged(recorder->kept, {recorder->origin_us.load(), recorder->stop_us, recorder->tempo_us},
                                 song_path, path, &recorder->detail);
    } catch (const std::bad_alloc &) {
        return SMF_RECORDER_NO_MEMORY;
    }
}

const char *smf_recorder_detail(smf_recorder *recorder)
{
    return recorder ? recorder->detail.c_str() : "";
}

void smf_recorder_free(smf_recorder *recorder)
{
    if (!recorder)
        return;
    if (recorder->stage == smf_recorder::RECORDING)
        smf_recorder_stop(recorder);
    recorder->input.reset();  // no callback runs after this, so the queue may go
    delete recorder;
}
