// Building an event list record by record, for the parts of the library that make a list
// without composing it: the loader, and the writer's operations for events of any length.
#ifndef WRITER_LIST_BUILDER_H
#define WRITER_LIST_BUILDER_H

#include <stdint.h>

#include "smf_writer.h"

namespace smf {

// A list with no song file behind it (file null, mode 0), as a loaded song has; smf_close
// releases it and its records. Null when memory ran out.
smf_writer *list_new();

// Appends a record of the length event bytes (any length) with the given delta: status, data1
// and data2 take bytes 0 to 2, extra the rest (three bytes at least), length the count.
// SMF_PUT_OK, or SMF_PUT_NO_MEMORY with the list unchanged.
int list_append(smf_writer *writer, int32_t delta, const uint8_t *bytes, uint32_t length);

// What smf_put_event does once its arguments are checked, for an event of any length: writes
// the pending delta and the bytes, records them, clears the pending delta. SMF_PUT_OK,
// SMF_PUT_SHORT_WRITE or SMF_PUT_NO_MEMORY; on a refusal nothing is recorded and the pending
// delta is kept.
int write_and_record(smf_writer *writer, const uint8_t *bytes, uint32_t length);

}  // namespace smf

#endif
