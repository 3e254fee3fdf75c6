#include "scripted_platform.h"

#include <chrono>
#include <memory>
#include <thread>

#include "realtime.h"
#include "stop.h"

struct midi_out_device {
    int unused;
};

namespace {
std::unique_ptr<scripted_platform> current{new scripted_platform};
midi_out_device the_device;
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

bool platform_stop_requested()
{
    return current->stop.load();
}

MMRESULT timeBeginPeriod(UINT)
{
    ++current->period_depth;
    return MMSYSERR_NOERROR;
}

MMRESULT timeEndPeriod(UINT)
{
    --current->period_depth;
    return MMSYSERR_NOERROR;
}

DWORD timeGetTime()
{
    DWORD now = static_cast<DWORD>(current->now_us / 1000);
    if (!current->clock_frozen.load())
        current->now_us += current->read_cost_us;
    return now;
}

void platform_sleep(unsigned ms)
{
    log_call("sleep", ms);
    scripted_platform &s = *current;
    uint64_t end = s.now_us + ms * 1000ull + s.sleep_overshoot_us;
    if (s.watched_stop && s.program_stop && s.program_stop_at_us < end) {
        if (s.program_stop_at_us > s.now_us)
            s.now_us = s.program_stop_at_us;
        std::thread(s.program_stop).join();
        s.program_stop = nullptr;
        s.now_us += 50000;  // the layer looks at the flag every 50 ms
        if (s.now_us < end)
            return;
    }
    s.now_us = end;
}

MMRESULT midiOutOpen(HMIDIOUT *handle, UINT device_id, DWORD_PTR, DWORD_PTR, DWORD)
{
    log_call("open", device_id);
    if (current->open_result != MMSYSERR_NOERROR)
        return current->open_result;
    current->device_open = true;
    *handle = &the_device;
    return MMSYSERR_NOERROR;
}

MMRESULT midiOutClose(HMIDIOUT)
{
    finish_completer();
    log_call("close");
    current->device_open = false;
    return MMSYSERR_NOERROR;
}

static MIDIHDR *pending_header = nullptr;

MMRESULT midiOutReset(HMIDIOUT)
{
    log_call("reset");
    current->now_us += current->reset_cost_us;
    finish_completer();
    if (pending_header) {  // a long message still held is returned as done
        __atomic_or_fetch(&pending_header->dwFlags, MHDR_DONE, __ATOMIC_RELEASE);
        pending_header->dwFlags &= ~MHDR_INQUEUE;
        pending_header = nullptr;
    }
    return MMSYSERR_NOERROR;
}

// Recorded as a call of its own, like the reset, so that a test tells the two endings apart.
MMRESULT platform_release_notes(HMIDIOUT)
{
    log_call("release");
    return MMSYSERR_NOERROR;
}

static void record_message(std::vector<uint8_t> bytes, bool is_long)
{
    scripted_platform &s = *current;
    s.messages.push_back({s.now_us, std::move(bytes), is_long, s.realtime_depth > 0});
    auto stall = s.stall_after_message_us.find(s.messages.size() - 1);
    if (stall != s.stall_after_message_us.end())
        s.now_us += stall->second;
    if (s.messages.size() >= s.stop_after_messages)
        s.stop = true;
}

MMRESULT midiOutShortMsg(HMIDIOUT, DWORD message)
{
    if (current->messages.size() >= current->device_lost_after_messages)
        return MIDIERR_NODEVICE;
    record_message({static_cast<uint8_t>(message), static_cast<uint8_t>(message >> 8),
                    static_cast<uint8_t>(message >> 16)}, false);
    return MMSYSERR_NOERROR;
}

MMRESULT midiOutPrepareHeader(HMIDIOUT, MIDIHDR *header, UINT size)
{
    log_call("prepare", current->prepare_result);
    if (size != sizeof(MIDIHDR)) return MMSYSERR_INVALPARAM;
    if (current->prepare_result == MMSYSERR_NOERROR)
        header->dwFlags |= MHDR_PREPARED;
    return current->prepare_result;
}

MMRESULT midiOutLongMsg(HMIDIOUT, MIDIHDR *header, UINT size)
{
    log_call("long", current->long_result);
    if (size != sizeof(MIDIHDR)) return MMSYSERR_INVALPARAM;
    if (current->long_result != MMSYSERR_NOERROR)
        return current->long_result;
    const uint8_t *data = reinterpret_cast<const uint8_t *>(header->lpData);
    record_message(std::vector<uint8_t>(data, data + header->dwBufferLength), true);
    switch (current->completion) {
    case long_completion::at_once:
        header->dwFlags |= MHDR_DONE;
        break;
    case long_completion::later_from_thread:
        header->dwFlags |= MHDR_INQUEUE;
        current->clock_frozen = true;
        completer = std::thread([header] {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            __atomic_and_fetch(&header->dwFlags, ~MHDR_INQUEUE, __ATOMIC_RELEASE);
            __atomic_or_fetch(&header->dwFlags, MHDR_DONE, __ATOMIC_RELEASE);
            current->clock_frozen = false;
        });
        break;
    case long_completion::never:
        header->dwFlags |= MHDR_INQUEUE;
        pending_header = header;
        break;
    }
    return MMSYSERR_NOERROR;
}

MMRESULT midiOutUnprepareHeader(HMIDIOUT, MIDIHDR *header, UINT size)
{
    MMRESULT result = MMSYSERR_NOERROR;
    if (!current->unprepare_results.empty()) {
        result = current->unprepare_results.front();
        current->unprepare_results.pop_front();
    } else if (__atomic_load_n(&header->dwFlags, __ATOMIC_ACQUIRE) & MHDR_INQUEUE) {
        result = MIDIERR_STILLPLAYING;
    }
    log_call("unprepare", result);
    if (size != sizeof(MIDIHDR)) return MMSYSERR_INVALPARAM;
    if (result == MMSYSERR_NOERROR)
        header->dwFlags &= ~MHDR_PREPARED;
    return result;
}

// Real-time scheduling is only counted, so that tests see it held while playing and given back.
void platform_realtime_begin(platform_realtime *state)
{
    *state = platform_realtime{};
    state->raised = true;
    ++current->realtime_depth;
}

void platform_realtime_end(platform_realtime *state)
{
    if (state->raised)
        --current->realtime_depth;
    state->raised = false;
}

void platform_catch_interrupts() {}
void platform_finish_interrupt() {}

void platform_watch_stop(const int *flag)
{
    current->watched_stop = flag;
}

bool platform_output_is_terminal()
{
    return false;
}
