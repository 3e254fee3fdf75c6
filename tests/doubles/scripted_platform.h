// A scripted stand-in for the platform layer: a virtual millisecond clock that moves only when
// the player reads it or sleeps, and a device that records what it is sent and answers as the
// test says. Linked in place of the real layer, so the player's logic is tested without waiting.
#ifndef TESTS_DOUBLES_SCRIPTED_PLATFORM_H
#define TESTS_DOUBLES_SCRIPTED_PLATFORM_H

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "midi_out.h"

struct scripted_message {
    uint64_t at_us;               // virtual clock when it was handed to the device
    std::vector<uint8_t> bytes;   // a short message's bytes (three), or a long message whole
    bool is_long;
    bool realtime = false;        // sent while the thread held real-time scheduling
};

struct scripted_call {
    std::string name;  // "open", "reset", "close", "prepare", "long", "unprepare", "sleep", ...
    uint64_t at_us;
    uint32_t argument; // the sleep's milliseconds, an operation's result
};

enum class long_completion {
    at_once,           // MHDR_DONE is set before midiOutLongMsg returns
    later_from_thread, // another thread sets it a little later; the clock stands still meanwhile
    never,             // only midiOutReset returns the buffer
};

struct scripted_platform {
    // The clock, in microseconds, never wrapping; timeGetTime returns its milliseconds mod 2^32.
    uint64_t now_us = 0;
    uint64_t read_cost_us = 1;         // each clock read moves the clock on by this much
    uint64_t sleep_overshoot_us = 0;   // each sleep lasts this much longer than asked
    uint64_t reset_cost_us = 0;        // midiOutReset takes this long
    std::map<size_t, uint64_t> stall_after_message_us;  // after message n (0-based), jump the clock

    MMRESULT open_result = MMSYSERR_NOERROR;
    MMRESULT prepare_result = MMSYSERR_NOERROR;
    MMRESULT long_result = MMSYSERR_NOERROR;
    std::deque<MMRESULT> unprepare_results;  // answered in turn; then 0
    long_completion completion = long_completion::at_once;
    size_t stop_after_messages = SIZE_MAX;   // request a stop once this many messages were sent
    size_t device_lost_after_messages = SIZE_MAX;  // then every short message answers 68

    std::vector<scripted_message> messages;
    std::vector<scripted_call> calls;
    int period_depth = 0;   // timeBeginPeriod minus timeEndPeriod
    int realtime_depth = 0; // platform_realtime_begin minus platform_realtime_end
    bool device_open = false;
    std::atomic<bool> clock_frozen{false};
    std::atomic<bool> stop{false};
    const int *watched_stop = nullptr;       // the playback's own stop flag while it plays
    // Another thread's stop: once a Sleep reaches program_stop_at_us, program_stop runs on a
    // thread of its own and the Sleep ends as the real layer's does, within 50 ms.
    uint64_t program_stop_at_us = UINT64_MAX;
    std::function<void()> program_stop;

    // Names of the calls in order, for tests of the sequence ("open reset ... close").
    std::string call_names() const;
    // The messages' times in whole milliseconds after the given clock start.
    std::vector<int64_t> message_ms(uint64_t start_us) const;
    int count(const std::string &name) const;
};

// Starts afresh with the clock at start_ms milliseconds; returns the state to script.
scripted_platform &scripted_reset(uint64_t start_ms = 1000000);
scripted_platform &scripted();

#endif
