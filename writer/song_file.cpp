// The song file's framing: creating it with its header, and finishing it with the end-of-track
// event and the track length.
#include "smf_writer.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <new>

#include "encoding.h"
#include "midi_bytes.h"
#include "record_store.h"
#include "translation.h"

using namespace smf;

namespace {
constexpr long track_length_offset = 18;
constexpr long header_size = 22;
}

void smf_write_header(FILE *file)
{
    static const uint8_t header[header_size] = {
        'M', 'T', 'h', 'd', 0, 0, 0, 6,  // header chunk of six bytes
        0, 0,                            // format 0
        0, 1,                            // one track
        0x01, 0xE0,                      // 480 ticks per quarter note
        'M', 'T', 'r', 'k', 0, 0, 0, 0,  // track chunk, length patched by smf_close
    };
    std::fwrite(header, 1, sizeof header, file);
}

smf_writer *smf_create(const char *path, int *reason)
{
    int ignored;
    int &result = reason ? *reason : ignored;
    if (!path) {
        result = SMF_CREATE_BAD_PATH;
        return nullptr;
    }
    writer_with_store *storage = new (std::nothrow) writer_with_store{};
    if (!storage) {
        result = SMF_CREATE_NO_MEMORY;
        return nullptr;
    }
    smf_writer *writer = &storage->writer;
    writer->file = std::fopen(path, "wb");
    if (!writer->file) {
        int saved = errno;  // delete must not hide why the file could not be created
        delete storage;
        errno = saved;
        result = SMF_CREATE_CANNOT_OPEN;
        return nullptr;
    }
    writer->pending_delta = 0;
    writer->mode = 1;
    smf_write_header(writer->file);
    writer->head = nullptr;
    writer->tail = nullptr;
    writer->tempo = smf::default_tempo;
    writer->time_base = smf::list_division;
    result = SMF_CREATE_OK;
    return writer;
}

smf_writer *smf_open(const char *path)
{
    int reason;
    smf_writer *writer = smf_create(path, &reason);
    if (!writer && reason == SMF_CREATE_CANNOT_OPEN) {
        std::fflush(stdout);  // what the program printed before stays before the failure
        std::fputs(smf::translated("ファイルオープンに失敗しました\n"), stderr);
        std::exit(1);
    }
    return writer;
}

// Appends the end of track and writes the track length; false when any step failed.
static bool finish_track(smf_writer *writer)
{
    static const uint8_t end_of_track[3] = {0xFF, 0x2F, 0x00};
    bool ok = smf_put_event(writer, end_of_track, 3) == SMF_PUT_OK;

    long end = std::ftell(writer->file);
    if (end < header_size)
        return false;
    uint32_t length = static_cast<uint32_t>(end - header_size);
    uint8_t bytes[4];
    for (int i = 0; i < 4; ++i)  // the value's bytes as they lie in memory on a little-endian CPU
        bytes[i] = static_cast<uint8_t>(length >> (8 * i));
    smf::reverse_bytes(bytes, 4);
    if (std::fseek(writer->file, track_length_offset, SEEK_SET) != 0)
        return false;
    if (std::fwrite(bytes, 4, 1, writer->file) != 1)
        return false;
    return ok;
}

int smf_close(smf_writer *writer)
{
    if (!writer)
        return 1;
    bool ok = true;
    if (writer->file) {  // a loaded song has no file, only its list
        if (writer->mode == 1)
            ok = finish_track(writer);
        if (std::ferror(writer->file))  // an earlier event write failed: the file is incomplete
            ok = false;
        if (std::fclose(writer->file) != 0)
            ok = false;
    }
    store_release(store_of(writer));  // every record and its extra bytes
    delete reinterpret_cast<writer_with_store *>(writer);
    return ok ? 0 : 1;
}
