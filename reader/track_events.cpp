// One track's events. Meta and system exclusive events leave the running status as it was, as
// common readers do: files that follow the rule never lean on it, and files that do are played.
#include "track_events.h"

#include "translation.h"

#include "midi_bytes.h"

#include <cstdio>

namespace smf {

namespace {

const char *cut_short()
{
    return translated("トラックが途中で終わっています");
}

// The track's bytes ran out inside an event. In a track whose length runs past the file's end it
// is the file that was cut short, and the length that overstates it is the place to look at.
bool refuse_short(const load_context &context, const track_cursor &cursor, size_t offset, const char *problem)
{
    if (cursor.cut)
        return refuse(context, cursor.length_at,
                      translated("トラックの長さがファイルの終わりを越えていて、ファイルはイベントの途中で終わっています"));
    return refuse(context, offset, problem);
}

// A variable-length quantity of at most four bytes.
bool read_quantity(const load_context &context, track_cursor *cursor, uint32_t *value)
{
    size_t available = cursor->end - cursor->at, used = 0;
    if (smf::read_quantity(context.file + cursor->at, available, value, &used)) {
        cursor->at += used;
        return true;
    }
    if (available < 4)
        return refuse_short(context, *cursor, cursor->end, cut_short());
    return refuse(context, cursor->at, translated("可変長の数値が 4 バイトを超えています"));
}

bool read_channel_message(const load_context &context, track_cursor *cursor, uint8_t status, bool implied)
{
    int data_count = static_cast<int>(smf::channel_message_length(status)) - 1;
    if (cursor->end - cursor->at < static_cast<size_t>(data_count))
        return refuse_short(context, *cursor, cursor->end, cut_short());
    const uint8_t *data = context.file + cursor->at;
    for (int i = 0; i < data_count; ++i) {
        if (data[i] & 0x80) {
            char text[128];
            std::snprintf(text, sizeof text, translated("データバイトの位置にステータスバイト 0x%02X があります"), data[i]);
            return refuse(context, cursor->at + static_cast<size_t>(i), text);
        }
    }
    cursor->at += static_cast<size_t>(data_count);
    cursor->length = static_cast<uint32_t>(data_count + 1);
    if (implied) {
        cursor->resolved[0] = status;
        cursor->resolved[1] = data[0];
        cursor->resolved[2] = data_count > 1 ? data[1] : 0;
        cursor->bytes = cursor->resolved;
    } else {
        cursor->bytes = data - 1;
    }
    return true;
}

// F0 <length> <bytes> and F7 <length> <bytes>, or FF <type> <length> <bytes>: recorded whole.
bool read_sized_event(const load_context &context, track_cursor *cursor, const char *too_long)
{
    uint32_t length = 0;
    if (!read_quantity(context, cursor, &length))
        return false;
    if (length > cursor->end - cursor->at)
        return refuse_short(context, *cursor, cursor->offset, too_long);
    cursor->data_at = static_cast<uint32_t>(cursor->at - cursor->offset);
    cursor->data_length = length;
    cursor->at += length;
    cursor->bytes = context.file + cursor->offset;
    cursor->length = static_cast<uint32_t>(cursor->at - cursor->offset);
    return true;
}

track_step refuse_track(const load_context &context, size_t offset, const char *problem)
{
    refuse(context, offset, problem);
    return TRACK_REFUSED;
}

track_step refuse_track_short(const load_context &context, const track_cursor &cursor, size_t offset)
{
    refuse_short(context, cursor, offset, cut_short());
    return TRACK_REFUSED;
}

}  // namespace

void track_start(track_cursor *cursor, const track_span &span, uint64_t start_tick)
{
    *cursor = track_cursor{};
    cursor->at = span.begin;
    cursor->end = span.end;
    cursor->length_at = span.begin - 4;
    cursor->cut = span.missing > 0;
    cursor->tick = start_tick;
}

track_step track_next(const load_context &context, track_cursor *cursor)
{
    if (cursor->at >= cursor->end)
        return TRACK_ENDED;  // no end-of-track event: the track ends with its last event
    uint32_t delta = 0;
    if (!read_quantity(context, cursor, &delta))
        return TRACK_REFUSED;
    if (cursor->at >= cursor->end)
        return refuse_track_short(context, *cursor, cursor->end);
    const uint8_t *file = context.file;
    cursor->tick += delta;
    cursor->offset = cursor->at;
    uint8_t status = file[cursor->at];
    bool ok;
    if (status < 0x80) {
        if (!cursor->running)
            return refuse_track(context, cursor->at, translated("ランニングステータスの前にステータスがありません"));
        ok = read_channel_message(context, cursor, cursor->running, true);
    } else if (status < 0xF0) {
        cursor->running = status;
        ++cursor->at;
        ok = read_channel_message(context, cursor, status, false);
    } else if (status == 0xF0 || status == 0xF7) {
        ++cursor->at;
        ok = read_sized_event(context, cursor, translated("システムエクスクルーシブの長さがトラックの終わりを越えています"));
    } else if (status == 0xFF) {
        if (cursor->end - cursor->at < 2)
            return refuse_track_short(context, *cursor, cursor->end);
        cursor->at += 2;
        ok = read_sized_event(context, cursor, translated("メタイベントの長さがトラックの終わりを越えています"));
        if (ok && file[cursor->offset + 1] == 0x2F) {
            cursor->at = cursor->end;
            return TRACK_ENDED;
        }
    } else {
        char text[128];
        std::snprintf(text, sizeof text, translated("トラックに置けないステータス 0x%02X があります"), status);
        return refuse_track(context, cursor->at, text);
    }
    return ok ? TRACK_EVENT : TRACK_REFUSED;
}

}  // namespace smf
