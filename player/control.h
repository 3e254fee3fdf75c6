// A playback under the control of other threads: what they ask for (pause, seek, tempo), what
// the playing thread shows them (the position, how it ended), and the thread it may run on.
#ifndef PLAYER_CONTROL_H
#define PLAYER_CONTROL_H

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

#include "clock.h"
#include "smf_player.h"

namespace smf {

constexpr int32_t scale_one = 1000000;  // tempo scales are kept in millionths

// How song time maps onto the clock: song time anchor_song is at the clock's anchor_ms plus
// anchor_rem / units_per_ms, and from there song time runs scale millionths as fast as the clock.
struct timeline {
    uint32_t anchor_ms = 0;
    int64_t anchor_rem = 0;   // 0 to units_per_ms - 1
    int64_t anchor_song = 0;
    int32_t scale = scale_one;
};

// The clock time (in song time's units) that a span of song time takes at a scale, and back.
int64_t to_clock(int64_t song, int32_t scale);
int64_t to_song(int64_t clock_units, int32_t scale);
// The clock's millisecond at which song time song is due (song before the anchor: the anchor).
uint32_t due_of(const timeline &line, int64_t song);
// The song time at the clock's millisecond now.
int64_t song_at(const timeline &line, uint32_t now);
// From the clock's millisecond now on at another scale: the song time reached keeps its timing.
void rescale(timeline &line, uint32_t now, int32_t scale);

// Where the song stands, as the playing thread last said: the position runs on with the clock
// along the timeline, between floor and ceiling (the last event played and the next one; the
// same while paused).
struct position_view {
    clock *timing = nullptr;  // read from other threads for the position; null: floor only
    timeline line;
    int64_t floor = 0;
    int64_t ceiling = 0;
};

}  // namespace smf

struct smf_player {
    std::mutex lock;
    std::condition_variable ended_changed;
    smf::wakeup wake;                 // ends the playing thread's sleep when something is asked
    std::atomic<int> asked{0};        // non-zero: the playing thread looks at what is wanted
    // Wanted by other threads.
    bool pause = false;
    bool seek = false;                // a move not yet made
    double seek_to = 0.0;
    int32_t scale = smf::scale_one;
    // Shown by the playing thread.
    smf::position_view view;
    bool ended = false;
    int ending = SMF_PLAY_END_OF_TRACK;
    // The playback on a thread of its own (smf_player_start); tests play on their own thread.
    const smf_writer *writer = nullptr;
    smf_playback *request = nullptr;
    std::thread thread;
};

namespace smf {

// A tempo scale in millionths, clamped to 0.25 to 4.0; not a number is 1.
int32_t scale_of(double scale);

// A player for request, not yet playing: smf_player_start gives it a thread, a test plays it
// on its own with play_song.
smf_player *player_create(const smf_writer *writer, smf_playback *request);

// The playing thread's side.
struct wanted {
    bool pause;
    bool seek;
    double seek_to;
    int32_t scale;
};
// What is wanted now; a seek is taken (made once).
wanted take_wanted(smf_player *player);
void show_view(smf_player *player, const position_view &view);
void mark_ended(smf_player *player, int ending);

}  // namespace smf

#endif
