// What to show: the position display, the progress calls, and where the song stands for other
// threads.
#include <cmath>
#include <cstdio>

#include "control.h"
#include "session.h"

namespace smf {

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
    say(s, "\b\b\b\b\b\b\b\b\b\b\b\b\b\b\b\b\b\b\b%s", format_position(text, sizeof text, seconds_of(at)));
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
