#include "scripted_platform.h"

#include <algorithm>
#include <chrono>
#include <memory>
#include <thread>

#include "clock.h"
#include "lent_message.h"
#include "play_song.h"

namespace {
std::unique_ptr<scripted_platform> current{new scripted_platform};
std::thread completer;

void log_call(const char *name, uint32_t argument = 0)
{
    current->calls.push_back({name, current->now_us, argument});
}

void finish_completer()
{
    if (completer.joinable())
        completer.join();
}
}  // namespace

scripted_platform &scripted_reset(uint64_t start_ms)
{
    finish_completer();
    current.reset(new scripted_platform);
    current->now_us = start_ms * 1000;
    return *current;
}

scripted_platform &scripted()
{
    return *current;
}

std::string scripted_platform::call_names() const
{
    std::string names;
    for (const scripted_call &c : calls) {
        if (c.name == "sleep") continue;
        if (!names.empty()) names += ' ';
        names += c.name;
    }
    return names;
}

std::vector<int64_t> scripted_platform::message_ms(uint64_t start_us) const
{
    std::vector<int64_t> times;
    for (const scripted_message &m : messages)
        times.push_back((static_cast<int64_t>(m.at_us) - static_cast<int64_t>(start_us)) / 1000);
    return times;
}

int scripted_platform::count(const std::string &name) const
{
    int n = 0;
    for (const scripted_call &c : calls) n += c.name == name;
    return n;
}

namespace {

// Runs the scripted calls whose moment has come (each once, even when it reads the clock).
void run_calls_due()
{
    scripted_platform &s = *current;
    while (!s.calls_at_us.empty() && s.calls_at_us.begin()->first <= s.now_us) {
        std::function<void()> call = s.calls_at_us.begin()->second;
        s.calls_at_us.erase(s.calls_at_us.begin());
        call();
    }
}

bool take_wakeup(smf::wakeup *wake)
{
    return wake && wake->take();
}

struct scripted_clock final : smf::clock {
    uint64_t now_us() override { return current->now_us; }

    uint32_t now_ms() override
    {
        uint32_t now = static_cast<uint32_t>(current->now_us / 1000);
        if (!current->clock_frozen.load())
            current->now_us += current->read_cost_us;
        run_calls_due();
        return now;
    }

    // Scripted calls within the sleep run at their moments; one that raised the wakeup ends it.
    void sleep_or_wake(uint32_t ms, const int *stop, smf::wakeup *wake) override
    {
        scripted_platform &s = *current;
        if (!wake || s.clock_frozen.load()) {
            sleep_ms(ms, stop);
            return;
        }
        log_call("sleep", ms);
        uint64_t end = s.now_us + ms * 1000ull + s.sleep_overshoot_us;
        for (;;) {
            if (take_wakeup(wake))
                return;
            if (s.calls_at_us.empty() || s.calls_at_us.begin()->first > end)
                break;
            s.now_us = std::max(s.now_us, s.calls_at_us.begin()->first);
            run_calls_due();
        }
        s.now_us = end;
    }

    void sleep_ms(uint32_t ms, const int *stop) override
    {
        log_call("sleep", ms);
        scripted_platform &s = *current;
        // While another thread finishes a long message the clock stands still: the sleep lets
        // that thread run instead.
        if (s.clock_frozen.load()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            return;
        }
        uint64_t end = s.now_us + ms * 1000ull + s.sleep_overshoot_us;
        if (stop && s.program_stop && s.program_stop_at_us < end) {
            if (s.program_stop_at_us > s.now_us)
                s.now_us = s.program_stop_at_us;
            std::thread(s.program_stop).join();
            s.program_stop = nullptr;
            s.now_us += 10000;  // the real clock looks at the flag every 10 ms
            if (s.now_us < end)
                return;
        }
        while (!s.calls_at_us.empty() && s.calls_at_us.begin()->first <= end) {
            s.now_us = std::max(s.now_us, s.calls_at_us.begin()->first);
            run_calls_due();
        }
        s.now_us = end;
    }

    bool stop_requested(const int *stop) override
    {
        return current->stop.load() || (stop && __atomic_load_n(stop, __ATOMIC_ACQUIRE));
    }

    // The finer timer and real-time scheduling are only counted, so that tests see them held
    // while playing and given back.
    void playback_begins() override { ++current->period_depth; }
    void playback_ends() override { --current->period_depth; }
    void realtime_begins() override { ++current->realtime_depth; }
    void realtime_ends() override { --current->realtime_depth; }
};

void record_message(std::vector<uint8_t> bytes, bool is_long, uint32_t due_ms)
{
    scripted_platform &s = *current;
    s.messages.push_back({s.now_us, std::move(bytes), is_long, s.realtime_depth > 0, due_ms});
    auto stall = s.stall_after_message_us.find(s.messages.size() - 1);
    if (stall != s.stall_after_message_us.end())
        s.now_us += stall->second;
    if (s.messages.size() >= s.stop_after_messages)
        s.stop = true;
}

// A driver that is lent a long message's buffer, as Windows' is, answering as the test says;
// the player's device waits for it through the platform's own lent-message code.
struct scripted_lent final : smf::lent_calls {
    std::vector<uint8_t> bytes;        // the message lent
    std::atomic<bool> done{false};     // the driver has sent it all
    bool held = false;                 // handed over and not yet given back: unprepare refuses it
    bool pending = false;              // never done: held until a reset
    uint32_t due_ms = 0;

    int prepare(const uint8_t *message, uint32_t length) override
    {
        log_call("prepare", static_cast<uint32_t>(current->prepare_result));
        if (current->prepare_result != smf::DEVICE_OK)
            return current->prepare_result;
        bytes.assign(message, message + length);
        done = false;
        held = false;
        return smf::DEVICE_OK;
    }

    int hand_over() override
    {
        log_call("long", static_cast<uint32_t>(current->long_result));
        if (current->long_result != smf::DEVICE_OK)
            return current->long_result;
        record_message(bytes, true, due_ms);
        held = true;
        switch (current->completion) {
        case long_completion::at_once:
            done = true;
            break;
        case long_completion::later_from_thread:
            current->clock_frozen = true;
            completer = std::thread([this] {
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
                done = true;
                current->clock_frozen = false;
            });
            break;
        case long_completion::never:
            pending = true;
            break;
        }
        return smf::DEVICE_OK;
    }

    bool finished() override { return done.load(); }

    int unprepare() override
    {
        int result = smf::DEVICE_OK;
        if (!current->unprepare_results.empty()) {
            result = current->unprepare_results.front();
            current->unprepare_results.pop_front();
        } else if (held && !done.load()) {
            result = smf::DEVICE_STILL_PLAYING;
        }
        log_call("unprepare", static_cast<uint32_t>(result));
        if (result == smf::DEVICE_OK)
            held = false;
        return result;
    }

    // A reset gives a message still held back as done.
    int give_back() override { return reset(); }

    int reset()
    {
        log_call("reset");
        current->now_us += current->reset_cost_us;
        finish_completer();
        if (pending) {
            done = true;
            pending = false;
        }
        return smf::DEVICE_OK;
    }
};

struct scripted_device final : smf::device {
    scripted_lent lent;
    smf::lent_wait wait;

    ~scripted_device() override
    {
        finish_completer();
        log_call("close");
        current->device_open = false;
    }

    // A short message is recorded as its three bytes; a long one is lent to the scripted driver.
    int send(const uint8_t *bytes, uint32_t length, uint32_t due_ms, smf::message_kind kind) override
    {
        if (kind == smf::MESSAGE_SHORT) {
            if (current->messages.size() >= current->device_lost_after_messages)
                return smf::DEVICE_GONE;
            const uint32_t message = smf::packed_short(bytes, length);
            record_message({static_cast<uint8_t>(message), static_cast<uint8_t>(message >> 8),
                            static_cast<uint8_t>(message >> 16)}, false, due_ms);
            return smf::DEVICE_OK;
        }
        if (length == 0)
            return smf::DEVICE_FAILED;
        lent.due_ms = due_ms;
        return smf::send_lent(lent, wait, bytes, length);
    }

    int silence() override { return lent.reset(); }

    // Recorded as a call of its own, like the reset, so that a test tells the two endings apart.
    int release() override
    {
        log_call("release");
        return smf::DEVICE_OK;
    }
};

scripted_clock the_clock;

std::unique_ptr<smf::device> open_scripted(const smf::open_request &request, smf::open_failure *failure, void *)
{
    log_call("open", request.id);
    if (current->open_failure != smf::OPEN_OK) {
        failure->why = current->open_failure;
        return nullptr;
    }
    current->device_open = true;
    std::unique_ptr<scripted_device> opened(new scripted_device);
    opened->wait = {request.playback_clock, request.stop};
    return opened;
}

}  // namespace

int scripted_play_with(const smf_writer *writer, smf_playback *request)
{
    return smf::play_song(writer, request, {&the_clock, open_scripted, nullptr});
}

int scripted_play_controlled(const smf_writer *writer, smf_playback *request, smf_player *player)
{
    return smf::play_song(writer, request, {&the_clock, open_scripted, nullptr}, player);
}

void scripted_play(const smf_writer *writer, double start, unsigned device_id)
{
    if (!writer)
        return;
    smf_playback request;
    smf_playback_init(&request);
    request.start = start;
    request.device_id = device_id;
    scripted_play_with(writer, &request);
}
