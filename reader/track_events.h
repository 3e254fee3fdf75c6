// Reading one track's events in order: deltas, running status, channel messages, system
// exclusive in both forms and meta events of any length, each checked against the track's end.
#ifndef READER_TRACK_EVENTS_H
#define READER_TRACK_EVENTS_H

#include <cstddef>
#include <cstdint>

#include "chunks.h"
#include "load_context.h"

namespace smf {

struct track_cursor {
    size_t at;              // the next byte to read
    size_t end;             // just past the track's last byte
    size_t length_at;       // where the track's length lies, for the refusal of a cut track
    bool cut;               // the track's length runs past the file's end
    uint64_t tick;          // the current event's time in the file's ticks since the song began
    uint8_t running;        // the last channel status, 0 before the first
    // The current event, as the list records it: its bytes from the status on.
    const uint8_t *bytes;   // into the file, or into resolved when the status was implied
    uint32_t length;
    size_t offset;          // where the event begins in the file, for messages
    // A system exclusive or meta event's data: where it begins in bytes, and its declared length.
    uint32_t data_at;
    uint32_t data_length;
    uint8_t resolved[3];    // a channel message under running status, with its status put back
};

enum track_step {
    TRACK_EVENT,    // the cursor holds the next event
    TRACK_ENDED,    // end of track, or the track's bytes ran out between events; tick is the end
    TRACK_REFUSED,  // the track is malformed; the refusal is written
};

// Starts a cursor on the track's bytes, its time beginning at start_tick.
void track_start(track_cursor *cursor, const track_span &span, uint64_t start_tick);

// Reads the next event. An end-of-track meta event ends the track, and anything after it in the
// chunk is passed over: it is never played. A cut track (one whose length runs past the file's
// end) ends the same way, or where its bytes run out between two events; the file running out
// inside an event is refused as the cut track's fault, at its length.
track_step track_next(const load_context &context, track_cursor *cursor);

}  // namespace smf

#endif
