// What every part of the loader shares while one file is read: the file's bytes, its name for
// messages, and where a refusal or a warning is written.
#ifndef READER_LOAD_CONTEXT_H
#define READER_LOAD_CONTEXT_H

#include <cstddef>
#include <cstdint>

namespace smf {

struct load_context {
    const uint8_t *file;  // the file as read: every byte the loader looks at
    size_t size;
    const char *name;     // stands for the file in messages
    char *message;        // the caller's buffer for a refusal or a warning, or null
    size_t message_size;
};

// Writes "name: offset バイト目: problem" into the caller's buffer and returns false, so a
// refusal reads `return refuse(context, at, "...")`. offset counts from 0 at the file's first
// byte, as a hex dump shows it. A name too long for the buffer is shortened in its middle
// ("..."), so that the offset and the problem are always there to read when they fit at all.
bool refuse(const load_context &context, size_t offset, const char *problem);

// The same for a problem that has no place in the file: "name: problem".
bool refuse_whole(const load_context &context, const char *problem);

// A flaw the loader passed over, in the form of a refusal; the song loads all the same.
void warn(const load_context &context, size_t offset, const char *problem);

}  // namespace smf

#endif
