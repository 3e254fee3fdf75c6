// The player's console texts, and its view of stop requests.
#include <cstdarg>
#include <cstdio>

#include "playback.h"
#include "clock.h"

namespace smf {

void say(const playback *state, const char *format, ...)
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

bool stop_requested(const playback *state)
{
    return state->clock->stop_requested(state->stop);
}

}  // namespace smf
