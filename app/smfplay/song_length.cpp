#include "song_length.h"

#include <cstdint>

double song_seconds(const smf_writer *song)
{
    // Microsecond-ticks summed exactly, as the player sums them; 480 ticks a quarter note.
    long double units = 0;
    int32_t tempo = 500000;
    for (const smf_event *event = song ? song->head : nullptr; event; event = event->next) {
        units += static_cast<long double>(event->delta > 0 ? event->delta : 0) * tempo;
        if (event->status == 0xFF && event->data1 == 0x51 && event->extra)
            tempo = event->extra[0] * 65536 + event->extra[1] * 256 + event->extra[2];
    }
    return static_cast<double>(units / 480 / 1000000);
}
