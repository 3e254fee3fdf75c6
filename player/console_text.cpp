// The player's console texts, and its view of stop requests.
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <vector>

#include "playback.h"
#include "clock.h"
#include "translation.h"

namespace smf {

namespace {

// The text as a program's report callback gets it: without the backspaces and line feeds that
// place it on a console.
void hand_to_report(const playback *state, int kind, const char *format, va_list arguments)
{
    char small[256];
    std::vector<char> large;
    char *text = small;
    va_list again;
    va_copy(again, arguments);
    int length = std::vsnprintf(small, sizeof small, format, arguments);
    if (length >= static_cast<int>(sizeof small)) {
        large.resize(static_cast<size_t>(length) + 1);
        std::vsnprintf(large.data(), large.size(), format, again);
        text = large.data();
    }
    va_end(again);
    if (length < 0)
        return;
    while (*text == '\b' || *text == '\n')
        ++text;
    size_t end = std::strlen(text);
    while (end > 0 && text[end - 1] == '\n')
        text[--end] = '\0';
    state->report(state->report_context, kind, text);
}

}  // namespace

void say(const playback *state, int kind, const char *format, ...)
{
    if (!state->report && state->quiet)
        return;
    // The position display carries no words.
    if (kind != SMF_REPORT_POSITION)
        format = translated(format);
    va_list arguments;
    va_start(arguments, format);
    if (state->report) {
        hand_to_report(state, kind, format, arguments);
        va_end(arguments);
        return;
    }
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
