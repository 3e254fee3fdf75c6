/*
 * Formats smfrec's output. shown makes outside text harmless to print, note_name and take_time
 * turn the recorder's numbers into readable fields, and output_is_terminal decides whether the
 * status line is rewritten in place.
 */
#include "display.h"

#include <cstdio>

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

#include "texts.h"

namespace {

#ifndef _WIN32
// Bytes of the UTF-8 character that starts with lead, 0 for a byte that starts none.
size_t utf8_length(unsigned char lead)
{
    // Leads 0xC0 and 0xC1 give 0 because they could only start overlong forms; 0x80–0xBF are
    // continuation bytes and give 0 too.
    if (lead < 0x80)
        return 1;
    if (lead >= 0xC2 && lead <= 0xDF)
        return 2;
    if (lead >= 0xE0 && lead <= 0xEF)
        return 3;
    if (lead >= 0xF0 && lead <= 0xF4)
        return 4;
    return 0;
}
#endif

}  // namespace

std::string shown(const std::string &text)
{
    std::string out;
    for (size_t i = 0; i < text.size();) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c < 0x20 || c == 0x7F) {
            out += '?';
            ++i;
            continue;
        }
#ifdef _WIN32
        out += static_cast<char>(c);
        ++i;
#else
        size_t length = utf8_length(c);
        // A character is copied only when all its continuation bytes are present and each has the
        // form 10xxxxxx. Otherwise its first byte alone becomes "?", and the next byte is looked
        // at afresh.
        bool whole = length > 0 && i + length <= text.size();
        for (size_t k = 1; whole && k < length; ++k)
            whole = (static_cast<unsigned char>(text[i + k]) & 0xC0) == 0x80;
        // U+0080 to U+009F: the C1 controls (CSI among them), written C2 80 to C2 9F.
        if (whole && length == 2 && c == 0xC2 && static_cast<unsigned char>(text[i + 1]) < 0xA0)
            whole = false;
        if (!whole) {
            out += '?';
            ++i;
            continue;
        }
        out.append(text, i, length);
        i += length;
#endif
    }
    return out;
}

std::string note_name(int key, int channel)
{
    if (key < 0 || key > 127)
        return text(TEXT_NO_NOTE_YET);
    static const char *const names[12] = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};
    char out[32];
    // key / 12 − 1 puts key 60 in octave 4: 60 % 12 = 0 gives "C", and channel 0 gives "C4 ch1".
    std::snprintf(out, sizeof out, "%s%d ch%d", names[key % 12], key / 12 - 1, channel + 1);
    return out;
}

std::string take_time(double seconds)
{
    // Truncated to tenths: 3725.37 s gives 37253 tenths, shown as 1:02:05.3.
    const long long tenths = static_cast<long long>(seconds * 10);
    char out[32];
    std::snprintf(out, sizeof out, "%lld:%02lld:%02lld.%lld", tenths / 36000, tenths / 600 % 60, tenths / 10 % 60,
                  tenths % 10);
    return out;
}

bool output_is_terminal()
{
#ifdef _WIN32
    return _isatty(_fileno(stdout)) != 0;
#else
    return isatty(STDOUT_FILENO) != 0;
#endif
}
