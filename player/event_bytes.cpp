// Reading the bytes of an event record.
#include "event_bytes.h"

#include "midi_bytes.h"

namespace smf {

uint8_t record_byte(const smf_event *event, uint32_t i)
{
    switch (i) {
    case 0: return event->status;
    case 1: return event->data1;
    case 2: return event->data2;
    default: return event->extra[i - 3];
    }
}

namespace {

// The variable-length quantity from byte at of a record holding held bytes; the byte after it in
// *next. False when it runs past them or past four bytes.
bool record_quantity(const smf_event *event, uint32_t at, uint32_t held, uint32_t *value, uint32_t *next)
{
    uint8_t bytes[4];
    size_t count = 0;
    for (uint32_t i = at; i < held && count < 4; ++i)
        bytes[count++] = record_byte(event, i);
    size_t used = 0;
    if (!read_quantity(bytes, count, value, &used))
        return false;
    *next = at + static_cast<uint32_t>(used);
    return true;
}

// A record of up to six bytes (or one built by hand, of length 0) holds the declared length in
// data1 and at most four body bytes from data2 on; a longer declared length is cut to them.
sysex_body short_record_body(const smf_event *event)
{
    uint32_t held_count = event->extra ? 4 : 1;
    return {2, event->data1 < held_count ? event->data1 : held_count};
}

// A longer record holds the whole event as the file does: F0 or F7, a variable-length quantity
// of one to four bytes, the body. A declared length beyond what the record holds is cut to it.
bool long_record_body(const smf_event *event, sysex_body *body)
{
    uint32_t declared = 0, at = 0;
    if (!event->extra || !record_quantity(event, 1, event->length, &declared, &at))
        return false;
    uint32_t held = event->length - at;
    *body = {at, declared < held ? declared : held};
    return true;
}

}  // namespace

bool sysex_body_of(const smf_event *event, sysex_body *body)
{
    if (event->length <= 6) {
        *body = short_record_body(event);
        return true;
    }
    return long_record_body(event, body);
}

bool meta_text(const smf_event *event, const uint8_t **bytes, uint32_t *count)
{
    // FF, the type, the length as a variable-length quantity from byte 2, the text: a record of
    // up to six bytes holds at most three of it in extra, a longer one all of it.
    uint32_t held = event->length > 0 ? event->length : (event->extra ? 6 : 3);
    if (!event->extra && held > 3)
        held = 3;  // nothing past data2 to read
    uint32_t declared = 0, at = 0;
    if (!record_quantity(event, 2, held, &declared, &at))
        return false;
    uint32_t available = held - at;
    *count = declared < available ? declared : available;
    *bytes = event->extra ? event->extra + (at - 3) : nullptr;
    if (!*bytes)
        *count = 0;
    return true;
}

}  // namespace smf
