// What to show: the player's texts (printed, or handed to the program's report callback), the
// position display, the progress calls, and where the song stands for other threads.
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <vector>

#include "control.h"
#include "session.h"
#include "translation.h"

namespace smf {

namespace {

// The text as a program's report callback gets it: without the backspaces and line feeds that
// place it on a console.
void hand_to_report(const session *state, int kind, const char *format, va_list arguments)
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

void say(const session *state, int kind, const char *format, ...)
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


char *format_position(char *out, unsigned size, double position)
{
    if (position < 0.0)
        position = 0.0;  // no song time comes before its start
    long long seconds = static_cast<long long>(std::floor(position)) % 60;
    long long minutes = static_cast<long long>(std::floor(position / 60.0)) % 60;
    long long hours = static_cast<long long>(std::floor(position / 60.0 / 60.0));
    std::snprintf(out, size, "%lld:%02lld:%02lld", hours, minutes, seconds);
    return out;
}

void show_position(const session *s, int64_t at)
{
    if (s->hide_position)
        return;
    char text[64];
    say(s, SMF_REPORT_POSITION, "\b\b\b\b\b\b\b\b\b\b\b\b\b\b\b\b\b\b\b%s", format_position(text, sizeof text, seconds_of(at)));
}

void call_progress(session *s, int64_t at)
{
    s->called_at = at;
    s->next_mark = (at / progress_step + 1) * progress_step;
    s->progress(s->progress_context, seconds_of(at));
}

void show_pending(session *s)
{
    if (s->display.due)
        show_position(s, s->display.at);
    s->display.due = false;
    if (s->progress && s->units >= s->next_mark && s->units >= s->target)
        call_progress(s, s->units);
}

void show_view(const session *s, int64_t floor, int64_t ceiling)
{
    if (!s->control)
        return;
    position_view view;
    view.timing = s->control->view.timing;
    view.line = s->line;
    view.floor = floor;
    view.ceiling = ceiling > floor ? ceiling : floor;
    smf::show_view(s->control, view);
}

}  // namespace smf
