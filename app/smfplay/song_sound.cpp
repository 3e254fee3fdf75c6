#include "song_sound.h"

#include "smf_player.h"

namespace {

constexpr double list_division = 480;  // ticks a quarter note in every list, loaded or written

bool mark_named(const smf_event *event, const char *name)
{
    if (event->status != 0xFF || (event->data1 != 0x06 && event->data1 != 0x07))
        return false;
    std::string text = meta_text(event);
    size_t i = 0;
    for (; i < text.size() && name[i]; ++i) {
        char c = text[i] >= 'A' && text[i] <= 'Z' ? static_cast<char>(text[i] - 'A' + 'a') : text[i];
        if (c != name[i])
            return false;
    }
    return i == text.size() && !name[i];
}

}  // namespace

std::string meta_text(const smf_event *event)
{
    if (event->length < 3)
        return "";
    std::string bytes{static_cast<char>(event->status), static_cast<char>(event->data1), static_cast<char>(event->data2)};
    if (event->extra)
        bytes.append(reinterpret_cast<const char *>(event->extra), event->length - 3);
    size_t at = 2;
    while (at < bytes.size() && (static_cast<unsigned char>(bytes[at]) & 0x80))
        ++at;
    return at < bytes.size() ? bytes.substr(at + 1) : "";
}

double rendered_seconds(const smf_writer *song, double tempo, int loops)
{
    const double length = smf_song_length(song, nullptr);
    // Where the loop starts and ends, on the song's own time (the tempo map followed as played).
    double seconds = 0, start = -1, end = -1;
    int32_t quarter = 500000;
    for (const smf_event *event = song ? song->head : nullptr; event; event = event->next) {
        if (event->status == 0xFF && event->data1 == 0x2F)
            break;
        seconds += (event->delta > 0 ? event->delta : 0) * static_cast<double>(quarter) / list_division / 1e6;
        if (event->status == 0xFF && event->data1 == 0x51 && event->extra)
            quarter = event->extra[0] * 65536 + event->extra[1] * 256 + event->extra[2];
        bool starts = ((event->status & 0xF0) == 0xB0 && event->data1 == 111) || mark_named(event, "loopstart");
        if (start < 0 && starts) {
            start = seconds;
        } else if (mark_named(event, "loopend") && seconds > (start < 0 ? 0 : start)) {
            end = seconds;
            break;
        }
    }
    if (start < 0 && end < 0)
        start = 0, end = length;  // no mark: the whole song repeats
    if (start < 0)
        start = 0;
    if (end < 0)
        end = length;
    return (length + (end - start) * (loops - 1)) / tempo;
}
