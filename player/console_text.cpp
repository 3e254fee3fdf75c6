// The player's console texts.
#include <cstdarg>
#include <cstdio>

#include "session.h"

namespace smf {

void say(const session *state, const char *format, ...)
{
    if (state->quiet)
        return;
    va_list arguments;
    va_start(arguments, format);
    std::vprintf(format, arguments);
    va_end(arguments);
    // The position display has no line feed: a line-buffered terminal would hold it back.
    if (state->flush)
        std::fflush(stdout);
}

}  // namespace smf
