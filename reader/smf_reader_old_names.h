// The loader's names before 1.2: smf_load and smf_load_bytes, as wrappers compiled into the
// caller. Debian's libsmf exports and declares a different smf_load, so this library exports no
// such symbol and this header is installed only when asked for (-DSMF_INSTALL_OLD_LOADER_NAMES=ON);
// new programs call smf_song_load and smf_song_load_bytes.
#ifndef SMF_READER_OLD_NAMES_H
#define SMF_READER_OLD_NAMES_H

#include "smf_reader.h"

#ifdef __cplusplus
extern "C" {
#endif

static inline smf_writer *smf_load(const char *path, char *message, size_t message_size)
{
    return smf_song_load(path, message, message_size);
}

static inline smf_writer *smf_load_bytes(const uint8_t *data, size_t size, const char *name, char *message,
                                         size_t message_size)
{
    return smf_song_load_bytes(data, size, name, message, message_size);
}

#ifdef __cplusplus
}
#endif

#endif
