/*
 * Turns list times into deltas against the last time recorded in list_output, whose bridge count
 * carries over across calls for the whole song.
 */
#include "list_output.h"

#include "translation.h"

#include "list_builder.h"

namespace smf {

namespace {

bool append(const load_context &context, list_output *out, int32_t delta, const uint8_t *bytes, uint32_t length)
{
    if (list_append(out->list, delta, bytes, length) != SMF_PUT_OK)
        return refuse_whole(context, translated("メモリが足りません"));
    return true;
}

}  // namespace

bool output_event(const load_context &context, list_output *out, int64_t time, const uint8_t *bytes,
                  uint32_t length, size_t offset)
{
    static const uint8_t empty_text[3] = {0xFF, 0x01, 0x00};
    // A time earlier than the last record's is clamped to a delta of 0, so records are never put
    // out of order.
    int64_t gap = time > out->last_time ? time - out->last_time : 0;
    // For example, a gap of 2 × SMF_MAX_DELTA + 5 gives two bridging records, then the event with
    // delta 5.
    while (gap > SMF_MAX_DELTA) {
        if (++out->bridges > max_bridges)
            return refuse(context, offset, translated("曲の時間が長すぎます（無音の間が長すぎます）"));
        if (!append(context, out, SMF_MAX_DELTA, empty_text, sizeof empty_text))
            return false;
        gap -= SMF_MAX_DELTA;
        out->last_time += SMF_MAX_DELTA;
    }
    if (!append(context, out, static_cast<int32_t>(gap), bytes, length))
        return false;
    out->last_time += gap;
    return true;
}

}  // namespace smf
