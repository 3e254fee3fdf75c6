// The texts of a refused file: its name, where in it, and what is wrong. The caller's buffer is
// the bound: a long path gives way before the offset and the problem do, and a text cut at the
// buffer's end never ends in part of a character.
#include <cstdio>
#include <cstring>

#include "load_context.h"

#include "translation.h"

namespace smf {

namespace {

// The byte count of the character text starts with: the texts are UTF-8, on Windows code page 932
// (a lead byte and one more). A lone byte of either is a character of its own.
size_t character_length(const char *text)
{
    unsigned char byte = static_cast<unsigned char>(*text);
#ifdef _WIN32
    return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC) ? 2 : 1;
#else
    return byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : byte >= 0xC0 ? 2 : 1;
#endif
}

// The longest start of text (length bytes) made of whole characters and at most limit bytes.
// Code page 932 cannot be read backwards, so the characters are always counted from the start.
size_t whole_characters(const char *text, size_t length, size_t limit)
{
    size_t at = 0;
    while (at < length) {
        size_t next = at + character_length(text + at);
        if (next > limit)
            break;
        at = next;
    }
    return at;
}

// The first character's start at or after byte from.
size_t character_start_from(const char *text, size_t length, size_t from)
{
    size_t at = 0;
    while (at < from && at < length)
        at += character_length(text + at);
    return at < length ? at : length;
}

// "name: rest", with the name's middle left out when the whole would not fit but rest would.
void write_message(const load_context &context, const char *rest)
{
    if (!context.message || context.message_size == 0)
        return;
    static const char separator[] = ": ", elided[] = "...";
    size_t name_length = std::strlen(context.name), rest_length = std::strlen(rest);
    size_t room = context.message_size - 1;
    size_t fixed = rest_length + (sizeof separator - 1);
    if (name_length + fixed <= room || fixed + (sizeof elided - 1) > room) {
        // It fits, or not even the problem would: then the text is cut at the end as it comes,
        // after its last whole character.
        char whole[2048];
        std::snprintf(whole, sizeof whole, "%s%s%s", context.name, separator, rest);
        size_t kept = whole_characters(whole, std::strlen(whole), room);
        std::memcpy(context.message, whole, kept);
        context.message[kept] = '\0';
        return;
    }
    // The name's ends are kept, its start for where the file lies and its end for the file's own
    // name, each cut at a character's first byte.
    size_t kept = room - fixed - (sizeof elided - 1);
    size_t head = whole_characters(context.name, name_length, kept / 2);
    size_t tail = character_start_from(context.name, name_length, name_length - (kept - kept / 2));
    std::snprintf(context.message, context.message_size, "%.*s%s%s%s%s", static_cast<int>(head), context.name,
                  elided, context.name + tail, separator, rest);
}

void write_at(const load_context &context, size_t offset, const char *problem)
{
    if (!context.message || context.message_size == 0)
        return;
    char rest[640];
    std::snprintf(rest, sizeof rest, translated("%llu バイト目: %s"), static_cast<unsigned long long>(offset), problem);
    write_message(context, rest);
}

}  // namespace

bool refuse(const load_context &context, size_t offset, const char *problem)
{
    write_at(context, offset, problem);
    return false;
}

bool refuse_whole(const load_context &context, const char *problem)
{
    write_message(context, problem);
    return false;
}

void warn(const load_context &context, size_t offset, const char *problem)
{
    write_at(context, offset, problem);
}

}  // namespace smf
