/*
 * Two helpers on a loaded song: one pulls the text out of a meta event, the other works out how
 * long a rendering lasts from the song's length and its loop points.
 */
#include "song_sound.h"

#include "smf_player.h"

std::string meta_text(const smf_event *event)
{
    if (event->length < 3)
        return "";
    std::string bytes{static_cast<char>(event->status), static_cast<char>(event->data1), static_cast<char>(event->data2)};
    if (event->extra)
        bytes.append(reinterpret_cast<const char *>(event->extra), event->length - 3);
    // Index 2 is the first byte of the length. Its bytes have the top bit set until the last one,
    // so the text starts just after that last byte.
    size_t at = 2;
    while (at < bytes.size() && (static_cast<unsigned char>(bytes[at]) & 0x80))
        ++at;
    return at < bytes.size() ? bytes.substr(at + 1) : "";
}

double rendered_seconds(const smf_writer *song, double tempo, int loops)
{
    const double length = smf_song_length(song, nullptr);
    double start = 0, end = 0;
    if (smf_song_loop(song, &start, &end) < 0)
        loops = 1;  // an empty loop is refused: the song plays once
    // For example, 60 s, a loop from 20 to 40 s, 3 loops, tempo 2: (60 + 20·2) / 2 = 50 s.
    return (length + (end - start) * (loops - 1)) / tempo;
}
