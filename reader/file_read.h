// A song file read into memory no further than the loader will look, so that a stream without
// end (/dev/zero, a pipe) or a huge file of something else is refused after its first bytes
// instead of being read whole first.
#ifndef READER_FILE_READ_H
#define READER_FILE_READ_H

#include <cstdint>
#include <cstdio>
#include <vector>

#include "load_context.h"

namespace smf {

// No real song comes near this; a file that would need more is refused.
constexpr uint64_t largest_song_file = uint64_t{1} << 30;

// The size of a stream that cannot tell it (a pipe, a device).
constexpr uint64_t unknown_size = UINT64_MAX;

// How long a stream may keep the loader waiting for its next bytes.
constexpr int stream_silence_ms = 3000;

// Reads the bytes the loader looks at: the first bytes, and when they begin a MIDI file (MThd,
// or a RIFF RMID wrapper), its chunks one after another up to the last track the header
// promises, each to the end its length declares or the file's end, whichever comes first.
// known_size is the file's size when it is a plain file, else unknown_size. A MIDI file larger
// than limit is refused once its header is read; a stream, once it has given more than limit
// bytes. A stream is read whole however its writer hands it over, each wait for more bytes
// bounded by stream_silence_ms (POSIX). False, with the refusal written, for those, for a
// stream that fell silent and for a failed read.
bool read_song_file(const load_context &context, FILE *file, uint64_t known_size, uint64_t limit,
                    std::vector<uint8_t> *bytes);

// "problem（the system's reason for error）", as refuse_whole writes it; false.
bool refuse_with_reason(const load_context &context, const char *problem, int error);

}  // namespace smf

#endif
