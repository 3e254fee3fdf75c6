// The chase: after a start position, a seek, a loop's restart or on a device that played something
// else, the few messages that give the receiver the state the song itself has at that point (the
// last value of each controller, parameter, program and bend, one message each), and put back to
// its default whatever the device was sent that the song does not set there.
#ifndef PLAYER_CHASE_H
#define PLAYER_CHASE_H

#include <cstddef>
#include <cstdint>
#include <vector>

#include "receiver_state.h"
#include "timeline.h"

namespace smf {

struct song_point {
    receiver_state state;                   // the song's own, from its start up to the point
    receiver_state at_point;                // what the song's messages at the point itself set
    std::vector<const smf_event *> sysex;   // its system exclusive messages before it, in order
};

// The song's state before its event index, the first at or after song time at (timeline_find).
// Throws std::bad_alloc.
void chase_song_point(const timeline &line, size_t index, int64_t at, song_point *point);

// Receives each message of the chase, a channel message of two or three bytes.
using chase_emit = void (*)(void *context, const uint8_t *bytes, uint32_t length);

// First: what the device was sent (sent) that the song does not set, before the point or at it,
// goes back to its default. The caller then sends the song's system exclusive messages, then
// chase_song.
void chase_stale(const receiver_state &sent, const song_point &point, chase_emit emit, void *context);
// Then: the song's own state, channel by channel: the bank in force for the program, the program,
// the bank after it, the controllers, the parameters, the song's selection last, the pitch bend.
// restore_selection: channels whose selection chase_stale moved (bit per channel).
void chase_song(const receiver_state &song, uint16_t restore_selection, chase_emit emit, void *context);

// The channels whose parameter selection chase_stale changes.
uint16_t stale_selection(const receiver_state &sent, const song_point &point);

}  // namespace smf

#endif
