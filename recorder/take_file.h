// A take written through the writer, so that the file is exactly what the writer writes: the
// tempo, then each message at its tick (480 a quarter note at that tempo, counted from the take's
// tick 0), then the end of the track at the stop. The file is written under a temporary name
// beside the path and takes the path's name only once the writer has closed it whole: a full
// disk never leaves a file that looks complete.
#ifndef RECORDER_TAKE_FILE_H
#define RECORDER_TAKE_FILE_H

#include <cstdint>
#include <functional>
#include <string>

#include "take.h"

namespace smf {

struct take_timing {
    uint64_t origin_us;   // tick 0 on the input's clock; what came before is at tick 0
    uint64_t end_us;      // the stop
    int32_t tempo_us;     // microseconds a quarter note
};

// Ticks at 480 a quarter note, rounded to the nearest.
uint64_t ticks_at(uint64_t us, int32_t tempo_us);

// The temporary name a file is written under before it takes path's name.
std::string partial_name(const std::string &path);

// SMF_RECORDER_OK, or SMF_RECORDER_WRITE_FAILED with *detail saying why (nothing left at path).
int write_take(const take &kept, const take_timing &timing, const std::string &path, std::string *detail);

// The same with the ticks of a song's own timing (tick_of: microseconds since tick 0 to the
// song's ticks) and no tempo event of the take's own: the track that joins that song.
int write_take_track(const take &kept, const take_timing &timing, const std::function<uint64_t(uint64_t)> &tick_of,
                     const std::string &path, std::string *detail);

// Gives path's name to the whole file at partial; removes partial on failure.
int give_name(const std::string &partial, const std::string &path, std::string *detail);

}  // namespace smf

#endif
