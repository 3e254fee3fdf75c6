// Where a writer's event records and their extra bytes live: chunks of many records owned by
// the writer and released together by smf_close. One allocation per thousand events instead of
// one or two per event keeps recording cheap and a record at its own 24 bytes on 64-bit.
#ifndef WRITER_RECORD_STORE_H
#define WRITER_RECORD_STORE_H

#include <cstddef>
#include <cstdint>

#include "smf_writer.h"

namespace smf {

struct record_chunk;
struct extra_chunk;
struct long_bytes;

struct record_store {
    record_chunk *records;  // newest chunk first
    extra_chunk *extras;
    long_bytes *longs;      // extra bytes of events longer than six bytes, newest first
};

// A zeroed record, or null when memory ran out.
smf_event *store_new_record(record_store *store);
// Three zeroed bytes, or null when memory ran out.
uint8_t *store_new_extra(record_store *store);
// count zeroed bytes for the extra of an event longer than six bytes, or null when memory ran
// out. Each is an allocation of its own: such events are rare.
uint8_t *store_new_long_extra(record_store *store, size_t count);
// Gives back the most recent long extra.
void store_give_back_long(record_store *store);
// Gives back the most recent record and, when has_extra, the most recent extra bytes.
void store_give_back(record_store *store, bool has_extra);
void store_release(record_store *store);

// A writer with the store its records come from; smf_open allocates this, smf_close frees it.
struct writer_with_store {
    smf_writer writer;  // first, so a writer pointer is also a pointer to this
    record_store store;
};

inline record_store *store_of(smf_writer *writer)
{
    return &reinterpret_cast<writer_with_store *>(writer)->store;
}

}  // namespace smf

#endif
