// Appending the loaded events to the list at their list times. A gap longer than a delta can
// hold (SMF_MAX_DELTA list ticks) is bridged by empty text events (FF 01 00), which the player
// passes over; a song that would need more than max_bridges of them is refused as too long.
#ifndef READER_LIST_OUTPUT_H
#define READER_LIST_OUTPUT_H

#include <cstddef>
#include <cstdint>

#include "load_context.h"
#include "smf_writer.h"

namespace smf {

constexpr uint32_t max_bridges = 65536;

struct list_output {
    smf_writer *list;
    int64_t last_time;  // list time of the last record appended
    uint32_t bridges;
};

// Appends the event's bytes at list time `time` (never before the previous record's).
// offset is where the event lies in the file, for a refusal.
bool output_event(const load_context &context, list_output *out, int64_t time, const uint8_t *bytes,
                  uint32_t length, size_t offset);

}  // namespace smf

#endif
