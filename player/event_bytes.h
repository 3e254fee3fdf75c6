// Reading the bytes of an event record: the writer and the loader keep bytes 0 to 2 in status,
// data1 and data2 and the rest in extra, so a message's body may start in one and go on in the
// other. Nothing past what the record holds is read.
#ifndef PLAYER_EVENT_BYTES_H
#define PLAYER_EVENT_BYTES_H

#include <cstdint>

#include "smf_writer.h"

namespace smf {

// Byte i of a record: status, data1, data2, then extra.
uint8_t record_byte(const smf_event *event, uint32_t i);

// Where a system exclusive message's body lies in a record: count bytes from byte first.
struct sysex_body {
    uint32_t first;
    uint32_t count;
};
// False when the record's length cannot be read (the player cannot send it).
bool sysex_body_of(const smf_event *event, sysex_body *body);

// The text of a meta event record (what follows its length), as far as the record holds it.
// False when its length cannot be read.
bool meta_text(const smf_event *event, const uint8_t **bytes, uint32_t *count);

}  // namespace smf

#endif
