// The texts of a refused file: its name, where in it, and what is wrong. The caller's buffer is
// the bound: a long path gives way before the offset and the problem do, and a text cut at the
// buffer's end never ends in part of a character.
#include <cstdio>
#include <cstring>

#include "load_context.h"

namespace smf {

namespace {

bool continues_character(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// A UTF-8 character's byte count from its first byte; 1 for anything that is not a first byte.
size_t character_length(char c)
{
    unsigned char byte = static_cast<unsigned char>(c);
    return byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : byte >= 0xC0 ? 2 : 1;
}

// Drops a character left incomplete at the end of text.
void trim_partial_character(char *text)
{
    size_t length = std::strlen(text);
    size_t first = length;  // the last character's first byte, once found
    while (first > 0 && length - first < 3 && continues_character(text[first - 1])) --first;
    if (first == 0)
        return;
    --first;
    if (character_length(text[first]) > length - first)
        text[first] = '\0';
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
        // It fits, or not even the problem would: then the text is cut at the end as it comes.
        int written = std::snprintf(context.message, context.message_size, "%s%s%s", context.name, separator, rest);
        if (written >= 0 && static_cast<size_t>(written) > room)
            trim_partial_character(context.message);
        return;
    }
    // The name's ends are kept, its start for where the file lies and its end for the file's own
    // name, each cut at a character's first byte.
    size_t kept = room - fixed - (sizeof elided - 1);
    size_t head = kept / 2;
    while (head > 0 && continues_character(context.name[head])) --head;
    size_t tail = name_length - (kept - kept / 2);
    while (tail < name_length && continues_character(context.name[tail])) ++tail;
    std::snprintf(context.message, context.message_size, "%.*s%s%s%s%s", static_cast<int>(head), context.name,
                  elided, context.name + tail, separator, rest);
}

void write_at(const load_context &context, size_t offset, const char *problem)
{
    if (!context.message || context.message_size == 0)
        return;
    char rest[640];
    std::snprintf(rest, sizeof rest, "%llu バイト目: %s", static_cast<unsigned long long>(offset), problem);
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
