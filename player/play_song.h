// smf_play_with on a clock and devices of the caller's choosing: smf_play_with plays on the
// system's clock and the registry's devices; the tests hand a scripted clock and device, a
// benchmark a device that stamps arrivals. The player itself is the same in every case.
#ifndef PLAYER_PLAY_SONG_H
#define PLAYER_PLAY_SONG_H

#include <memory>

#include "clock.h"
#include "devices.h"
#include "smf_player.h"

namespace smf {

struct player_setup {
    clock *timing;  // the clock due times are kept on, unless the device brings its own
    // Opens the device request.id; null with the failure filled in when it cannot.
    std::unique_ptr<device> (*open)(const open_request &request, open_failure *failure, void *context);
    void *context;
};

// Plays on the calling thread. With a player, under its control: what other threads ask of it
// is taken up while playing, and it is marked ended (with how) on return.
int play_song(const smf_writer *writer, smf_playback *request, const player_setup &setup,
              smf_player *control = nullptr);

// The system's clock and the registry's devices, as smf_play_with plays on them.
player_setup system_setup();

}  // namespace smf

#endif
