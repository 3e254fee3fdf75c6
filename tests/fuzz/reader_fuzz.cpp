// Arbitrary bytes loaded as a MIDI file. Loading must end, read nothing outside the bytes (the
// sanitizers watch that), and either refuse with a message or give a list (with no message, or a
// warning) whose every record is whole: its length agrees with its extra bytes, channel messages
// carry their status, and the one end-of-track event is the last record.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "smf_reader.h"

namespace {

void fail(const char *what)
{
    std::fprintf(stderr, "reader_fuzz: %s\n", what);
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // A copy of exactly the input's size, so a read one byte past the end is caught.
    std::vector<uint8_t> file(data, data + size);
    char message[256];
    std::memset(message, 'x', sizeof message);
    smf_writer *list = smf_song_load_bytes(file.data(), file.size(), "fuzz.mid", message, sizeof message);
    if (!list) {
        if (std::strncmp(message, "fuzz.mid: ", 10) != 0 || !std::memchr(message, '\0', sizeof message))
            fail("a refusal without its message");
        return 0;
    }
    if (message[0] && std::strncmp(message, "fuzz.mid: ", 10) != 0)
        fail("a warning without the file's name");
    if (list->file || list->mode != 0)
        fail("a loaded list with a file");
    if (!list->head)
        fail("an empty list");
    for (const smf_event *e = list->head; e; e = e->next) {
        if (e->delta < 0 || e->delta > SMF_MAX_DELTA)
            fail("a delta out of range");
        if (e->length == 0)
            fail("a record without length");
        if (e->length > 3 && !e->extra)
            fail("a long record without extra bytes");
        if (e->length <= 3 && e->extra)
            fail("a short record with extra bytes");
        if (e->extra) {
            uint32_t held = e->length > 6 ? e->length - 3 : 3;
            std::vector<uint8_t> whole(e->extra, e->extra + held);  // ASan catches a short extra
        }
        if (e->status < 0x80)
            fail("a record without status");
        if (e->status < 0xF0 && e->length != ((e->status & 0xE0) == 0xC0 ? 2u : 3u))
            fail("a channel message of the wrong length");
        bool end_of_track = e->status == 0xFF && e->data1 == 0x2F;
        if (end_of_track != (e->next == nullptr))
            fail("end of track not last, or last record not end of track");
        if (!e->next && list->tail != e)
            fail("tail is not the last record");
    }
    smf_close(list);
    return 0;
}
