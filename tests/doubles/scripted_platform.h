// A scripted clock and device for the player: a virtual millisecond clock that moves only when
// the player reads it or sleeps, and a device that records what it is sent and answers as the
// test says. Handed to the player through play_song, so its logic is tested without waiting.
#ifndef TESTS_DOUBLES_SCRIPTED_PLATFORM_H
#define TESTS_DOUBLES_SCRIPTED_PLATFORM_H

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "device.h"
#include "devices.h"
#include "lent_message.h"
#include "smf_player.h"

struct scripted_message {
    uint64_t at_us;               // virtual clock when it was handed to the device
    std::vector<uint8_t> bytes;   // a short message's bytes (three), or a long message whole
    bool is_long;
    bool realtime = false;        // sent while the thread held real-time scheduling
    uint32_t due_ms = 0;          // the due time the player gave with it
};

struct scripted_call {
    std::string name;  // "open", "reset", "close", "prepare", "long", "unprepare", "sleep", ...
    uint64_t at_us;
    uint32_t argument; // the sleep's milliseconds, an operation's result
};

enum class long_completion {
    at_once,           // done as soon as it is handed over
    later_from_thread, // another thread sets it a little later; the clock stands still meanwhile
    never,             // only reset returns the message
};

struct scripted_platform {
    // The clock, in microseconds, never wrapping; now_ms returns its milliseconds mod 2^32.
    uint64_t now_us = 0;
    uint64_t read_cost_us = 1;         // each clock read moves the clock on by this much
    uint64_t sleep_overshoot_us = 0;   // each sleep lasts this much longer than asked
    uint64_t reset_cost_us = 0;        // a reset takes this long
    std::map<size_t, uint64_t> stall_after_message_us;  // after message n (0-based), jump the clock

    int open_failure = smf::OPEN_OK;   // non-zero: the device does not open, for this reason
    int prepare_result = smf::DEVICE_OK;
    int long_result = smf::DEVICE_OK;
    std::deque<int> unprepare_results;  // answered in turn (DEVICE_STILL_PLAYING: ask again); then DEVICE_OK
    long_completion completion = long_completion::at_once;
    size_t stop_after_messages = SIZE_MAX;   // an interrupt once this many messages were sent
    size_t device_lost_after_messages = SIZE_MAX;  // then every short message answers DEVICE_GONE

    std::vector<scripted_message> messages;
    std::vector<scripted_call> calls;
    int period_depth = 0;   // playback_begins minus playback_ends (the finer timer)
    int realtime_depth = 0; // the same, for real-time scheduling
    bool device_open = false;
    std::atomic<bool> clock_frozen{false};
    std::atomic<bool> stop{false};           // an interrupt, as the real layer reports one
    // Another thread's stop: once a sleep reaches program_stop_at_us, program_stop runs on a
    // thread of its own and the sleep ends as the real clock's does, within 10 ms.
    uint64_t program_stop_at_us = UINT64_MAX;
    std::function<void()> program_stop;
    // What other threads do at set moments of the clock (a pause, a seek, a tempo change): each
    // runs, on the playing thread, when a clock read or a sleep reaches its moment; a sleep that
    // a wakeup can end ends there when the call raised it.
    std::multimap<uint64_t, std::function<void()>> calls_at_us;

    // Names of the calls in order, for tests of the sequence ("open reset ... close").
    std::string call_names() const;
    // The messages' times in whole milliseconds after the given clock start.
    std::vector<int64_t> message_ms(uint64_t start_us) const;
    int count(const std::string &name) const;
};

// Starts afresh with the clock at start_ms milliseconds; returns the state to script.
scripted_platform &scripted_reset(uint64_t start_ms = 1000000);
scripted_platform &scripted();

// smf_play_with and smf_play on the scripted clock and device.
int scripted_play_with(const smf_writer *writer, smf_playback *request);
// A playback under player's control (smf::player_create) on the scripted clock and device,
// played on the calling thread.
int scripted_play_controlled(const smf_writer *writer, smf_playback *request, smf_player *player);
void scripted_play(const smf_writer *writer, double start, unsigned device_id);

#endif
