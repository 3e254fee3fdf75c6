// Recording one event: the delta as a variable-length quantity, the one stream write, and the
// record appended to the writer's list.
#include "smf_writer.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "encoding.h"
#include "midi_bytes.h"
#include "list_builder.h"
#include "record_store.h"

using namespace smf;

namespace smf {

// One stream write per event. The writer is used by one thread, so the stream's lock is not
// needed where the library offers a write without it.
static size_t write_bytes(const uint8_t *bytes, size_t count, FILE *file)
{
#if defined(__GLIBC__)
    return fwrite_unlocked(bytes, 1, count, file);
#elif defined(_WIN32) && (defined(_UCRT) || __MSVCRT_VERSION__ >= 0x800)  // older msvcrt.dll lacks it
    return _fwrite_nolock(bytes, 1, count, file);
#else
    return std::fwrite(bytes, 1, count, file);
#endif
}

// The record is allocated before anything is written, so that a failed allocation leaves the
// file and the list agreeing with each other.
static smf_event *new_record(record_store *store, const uint8_t *bytes, uint32_t length)
{
    smf_event *event = store_new_record(store);
    if (!event)
        return nullptr;
    if (length > 3) {
        // At least three bytes: readers of set-tempo and system exclusive records may then take
        // extra[0..2] without knowing the event's length. A longer event keeps all its bytes.
        event->extra = length > 6 ? store_new_long_extra(store, length - 3) : store_new_extra(store);
        if (!event->extra) {
            store_give_back(store, false);
            return nullptr;
        }
        std::memcpy(event->extra, bytes + 3, length - 3);
    }
    if (length > 0) event->status = bytes[0];
    if (length > 1) event->data1 = bytes[1];
    if (length > 2) event->data2 = bytes[2];
    event->length = length;
    return event;
}

// Undoes new_record for the most recent record.
static void give_back_record(record_store *store, const smf_event *event)
{
    if (event->length > 6)
        store_give_back_long(store);
    store_give_back(store, event->extra != nullptr && event->length <= 6);
}

static void link_record(smf_writer *writer, smf_event *event, int32_t delta)
{
    event->delta = delta;
    if (writer->head)
        writer->tail->next = event;
    else
        writer->head = event;
    writer->tail = event;
}

smf_writer *list_new()
{
    writer_with_store *storage = new (std::nothrow) writer_with_store{};
    if (!storage)
        return nullptr;
    smf_writer *writer = &storage->writer;
    writer->tempo = smf::default_tempo;
    writer->time_base = smf::list_division;
    return writer;
}

int list_append(smf_writer *writer, int32_t delta, const uint8_t *bytes, uint32_t length)
{
    smf_event *event = new_record(store_of(writer), bytes, length);
    if (!event)
        return SMF_PUT_NO_MEMORY;
    link_record(writer, event, delta);
    return SMF_PUT_OK;
}

int write_and_record(smf_writer *writer, const uint8_t *bytes, uint32_t length)
{
    record_store *store = store_of(writer);
    smf_event *event = new_record(store, bytes, length);
    if (!event)
        return SMF_PUT_NO_MEMORY;

    uint8_t delta[4];
    int n = smf::vlq_encode(delta, writer->pending_delta);
    bool written;
    if (length <= 6) {
        uint8_t buffer[10];  // one stream write for the delta and the event together
        std::memcpy(buffer, delta, static_cast<size_t>(n));
        if (length > 0)
            std::memcpy(buffer + n, bytes, length);
        size_t total = static_cast<size_t>(n) + length;
        written = write_bytes(buffer, total, writer->file) == total;
    } else {
        written = write_bytes(delta, static_cast<size_t>(n), writer->file) == static_cast<size_t>(n) &&
                  write_bytes(bytes, length, writer->file) == length;
    }
    if (!written) {
        give_back_record(store, event);
        return SMF_PUT_SHORT_WRITE;
    }
    link_record(writer, event, writer->pending_delta);
    writer->pending_delta = 0;
    return SMF_PUT_OK;
}

}  // namespace smf

// Whether a reader of the file would take exactly these bytes as one event. System exclusive
// and meta events carry their own length; at six bytes or fewer it is one byte below 0x80, and
// the records keep it in data1 (F0, F7) or data2 (FF), which the player reads as the length.
// Other events are the caller's to get right, as they always were.
static bool length_agrees(const uint8_t *bytes, int length)
{
    if (length == 0)
        return true;
    int at;
    switch (bytes[0]) {
    case 0xF0: case 0xF7: at = 1; break;
    case 0xFF: at = 2; break;
    default: return true;
    }
    return length > at && bytes[at] == length - at - 1;
}

int smf_put_event(smf_writer *writer, const uint8_t *bytes, int length)
{
    if (!writer || !writer->file || length < 0 || length > 6 || (length > 0 && !bytes))
        return SMF_PUT_BAD_LENGTH;
    if (!length_agrees(bytes, length))
        return SMF_PUT_BAD_EVENT;
    if (writer->pending_delta < 0 || writer->pending_delta > SMF_MAX_DELTA)
        return SMF_PUT_BAD_DELTA;
    return write_and_record(writer, bytes, static_cast<uint32_t>(length));
}
