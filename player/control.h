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
#include "session.h"
#include "smf_player.h"

namespace smf {

// Where the song stands, as the playing thread last said: the position runs on with the clock
// along the timeline, between floor and ceiling (the last event played and the next one; the
// same while paused).
struct position_view {
    clock *timing = nullptr;  // read from other threads for the position; null: floor only
    clock_map line;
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
    int transpose = 0;
    uint16_t channel_mask = 0xFFFF;
    bool section_asked = false;       // a section set or cleared, not yet taken up
    smf_section section{};            // b <= a: none
    smf_practice practice{};          // what smf_player_start_with began with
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
    int transpose;
    uint16_t channel_mask;
    bool section_asked;
    smf_section section;
};
// Starts the playing thread of a player made by player_create; false when none could start.
bool player_run(smf_player *player);
// A player's practice values before it plays (practice checked by practice_valid).
void practice_begin(smf_player *player, const smf_practice &practice);

// What is wanted now; a seek is taken (made once).
wanted take_wanted(smf_player *player);
void show_view(smf_player *player, const position_view &view);
void mark_ended(smf_player *player, int ending);

}  // namespace smf

#endif
