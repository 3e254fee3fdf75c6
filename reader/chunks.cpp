// The file's outer form. Leniency where real files are known to differ from the rule: a header
// longer than six bytes has its extra bytes passed over; a header that promises more tracks
// than the file holds plays the tracks that are there; chunks after the promised tracks are
// not looked at; a RIFF length that runs past the end is cut to the file; so is the length of
// a last track, which old tools are known to overstate by a few bytes.
#include "chunks.h"

#include "translation.h"

#include <cstdio>
#include <cstring>

namespace smf {

namespace {

// The bounds of the standard file inside a RIFF RMID wrapper: its "data" chunk. A file without
// the wrapper is the standard file whole.
bool unwrap_riff(const load_context &context, size_t *begin, size_t *end)
{
    const uint8_t *file = context.file;
    *begin = 0;
    *end = context.size;
    if (context.size < 4 || std::memcmp(file, "RIFF", 4) != 0)
        return true;
    if (context.size < 12)
        return refuse(context, context.size, translated("RIFF ヘッダーが途中で終わっています"));
    if (std::memcmp(file + 8, "RMID", 4) != 0)
        return refuse(context, 8, translated("RIFF ファイルですが MIDI（RMID）ではありません"));
    size_t riff_end = 8 + static_cast<size_t>(little_endian32(file + 4));
    if (riff_end > context.size || riff_end < 12)
        riff_end = context.size;
    size_t at = 12;
    while (riff_end - at >= 8) {
        size_t length = little_endian32(file + at + 4);
        if (std::memcmp(file + at, "data", 4) == 0) {
            *begin = at + 8;
            *end = length <= riff_end - *begin ? *begin + length : riff_end;
            return true;
        }
        size_t room = riff_end - at - 8;
        if (length > room)
            break;
        // RIFF chunks are padded to an even length; a last chunk may lack its padding byte.
        at += 8 + length + ((length & 1) && length < room ? 1 : 0);
    }
    return refuse(context, at, translated("RIFF の中に MIDI データ（data チャンク）がありません"));
}

bool read_division(const load_context &context, size_t at, song_layout *layout)
{
    uint16_t division = static_cast<uint16_t>(big_endian(context.file + at, 2));
    layout->division = division;
    layout->division_offset = at;
    if (division == 0)
        return refuse(context, at, translated("分解能（4 分音符あたりのティック数）が 0 です"));
    if (division & 0x8000) {
        int frames = -static_cast<int8_t>(division >> 8);
        if (frames != 24 && frames != 25 && frames != 29 && frames != 30) {
            char text[128];
            std::snprintf(text, sizeof text, translated("SMPTE の毎秒 %d フレームには対応していません"), frames);
            return refuse(context, at, text);
        }
        if ((division & 0xFF) == 0)
            return refuse(context, at + 1, translated("SMPTE の 1 フレームあたりのティック数が 0 です"));
    }
    return true;
}

}  // namespace

uint32_t big_endian(const uint8_t *p, int count)
{
    uint32_t value = 0;
    for (int i = 0; i < count; ++i) value = value << 8 | p[i];
    return value;
}

uint32_t little_endian32(const uint8_t *p)
{
    return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}

bool read_layout(const load_context &context, song_layout *layout)
{
    size_t begin, end;
    if (!unwrap_riff(context, &begin, &end))
        return false;
    const uint8_t *file = context.file;
    if (end == begin)
        return refuse(context, begin, translated("MIDI ファイルではありません（中身が空です）"));
    if (end - begin < 4 || std::memcmp(file + begin, "MThd", 4) != 0) {
        if (end - begin < 4 && std::memcmp(file + begin, "MThd", end - begin) == 0)
            return refuse(context, end, translated("ヘッダーが途中で終わっています"));
        return refuse(context, begin, translated("MIDI ファイルではありません（MThd で始まっていません）"));
    }
    if (end - begin < 8)
        return refuse(context, end, translated("ヘッダーが途中で終わっています"));
    uint32_t header_length = big_endian(file + begin + 4, 4);
    if (header_length < 6)
        return refuse(context, begin + 4, translated("ヘッダーの長さが 6 バイトに足りません"));
    if (header_length > end - begin - 8 || end - begin < 14)
        return refuse(context, end, translated("ヘッダーが途中で終わっています"));
    layout->format = static_cast<int>(big_endian(file + begin + 8, 2));
    if (layout->format > 2) {
        char text[128];
        std::snprintf(text, sizeof text, translated("形式 %d には対応していません（0、1、2 のみ）"), layout->format);
        return refuse(context, begin + 8, text);
    }
    uint32_t promised = big_endian(file + begin + 10, 2);
    if (promised == 0)
        return refuse(context, begin + 10, translated("トラックがありません（ヘッダーのトラック数が 0 です）"));
    if (!read_division(context, begin + 12, layout))
        return false;

    layout->tracks.clear();
    size_t at = begin + 8 + header_length;
    while (layout->tracks.size() < promised && end - at >= 8) {
        uint32_t length = big_endian(file + at + 4, 4);
        bool is_track = std::memcmp(file + at, "MTrk", 4) == 0;
        if (length > end - at - 8) {
            if (is_track)
                layout->tracks.push_back(track_span{at + 8, end, static_cast<uint32_t>(length - (end - at - 8))});
            break;  // a cut chunk, or trailing bytes that are no chunk: the file ends here
        }
        if (is_track)
            layout->tracks.push_back(track_span{at + 8, at + 8 + length, 0});
        at += 8 + length;
    }
    if (layout->tracks.empty())
        return refuse(context, at, translated("トラックがありません"));
    return true;
}

}  // namespace smf
