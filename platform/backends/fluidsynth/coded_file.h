// A sound file in a compressed format (FLAC, Ogg Vorbis, Ogg Opus) written through libsndfile as
// it grows, for renderings the WAV writer (wav_file.h) does not make. libsndfile needs to seek
// in what it writes, so the path must be a file, not a pipe.
#ifndef PLATFORM_BACKENDS_FLUIDSYNTH_CODED_FILE_H
#define PLATFORM_BACKENDS_FLUIDSYNTH_CODED_FILE_H

#include <cstdint>
#include <string>

namespace smf {

struct coded_file {
    void *file = nullptr;  // libsndfile's SNDFILE
    bool failed = false;   // a write failed: nothing more is written
    std::string error;     // the path and libsndfile's words for the first failure
};

// Creates path (replacing it) in format (RENDER_FLAC, RENDER_VORBIS or RENDER_OPUS) at rate, 16-bit
// stereo. False, with error set, when it cannot be created.
bool coded_begin(coded_file *coded, const char *path, uint32_t rate, int format);

// Appends frames interleaved left, right. False once a write has failed.
bool coded_append(coded_file *coded, const int16_t *samples, uint32_t frames);

// Closes the file. False when any write failed.
bool coded_finish(coded_file *coded);

}  // namespace smf

#endif
