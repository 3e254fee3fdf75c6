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
// what went wrong: the file, the byte offset and the problem. A path too long for the message
// is shortened in its middle ("...") so that the offset and the problem still fit.
//
// A song is also returned for a file with a flaw the loader can pass over (a last track whose
// length runs past the end of the file, where the file ends between two events): message then
// holds a warning in the same form, for the caller to show. It is empty when there is none.
//
// The file may be a pipe or a device: only the bytes its header and chunks declare are read, a
// file that does not begin as a MIDI file is refused after its first bytes, and one larger than
// 1 GiB is refused with its size.
SMF_API smf_writer *smf_song_load(const char *path, char *message, size_t message_size);

// The same from bytes in memory; name stands for the file in messages.
SMF_API smf_writer *smf_song_load_bytes(const uint8_t *data, size_t size, const char *name, char *message,
                                        size_t message_size);

// The names these had before, smf_load and smf_load_bytes, are in smf_reader_old_names.h:
// Debian's libsmf declares a different smf_load, so a program including both headers must not
// get them by surprise. That header is installed only when asked for
// (-DSMF_INSTALL_OLD_LOADER_NAMES=ON).

#ifdef __cplusplus
}
#endif

#endif
