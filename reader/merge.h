// The tracks' events in playing order, appended to the list at their list times, with one
// end-of-track event last: formats 0 and 1 merged by time, format 2 one track after another.
#ifndef READER_MERGE_H
#define READER_MERGE_H

#include "chunks.h"
#include "load_context.h"
#include "smf_writer.h"

namespace smf {

// Fills list (empty, from list_new). False, with the refusal written, on a malformed track or
// when memory ran out; the records appended so far stay in the list for its owner to release.
bool merge_tracks(const load_context &context, const song_layout &layout, smf_writer *list);

}  // namespace smf

#endif
