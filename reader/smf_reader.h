// The loader: reads a Standard MIDI File into the same kind of event list the writer records,
// so that smf_play plays a loaded song as it plays a composed one.
#ifndef SMF_READER_H
#define SMF_READER_H

#include <stddef.h>
#include <stdint.h>

#include "smf_api.h"

#include "smf_writer.h"

#ifdef __cplusplus
extern "C" {
#endif

// Loads the file at path. Returns a song whose list is ready to play (file null, mode 0), to be
// released with smf_close; or null, with message (message_size bytes, always terminated) saying
// what went wrong: the file, the byte offset and the problem.
SMF_API smf_writer *smf_load(const char *path, char *message, size_t message_size);

// The same from bytes in memory; name stands for the file in messages.
SMF_API smf_writer *smf_load_bytes(const uint8_t *data, size_t size, const char *name, char *message,
                           size_t message_size);

#ifdef __cplusplus
}
#endif

#endif
