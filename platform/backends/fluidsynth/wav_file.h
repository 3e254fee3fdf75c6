// A 16-bit stereo PCM WAV file written as it grows; its sizes are filled in when it is finished.
#ifndef PLATFORM_BACKENDS_WAV_FILE_H
#define PLATFORM_BACKENDS_WAV_FILE_H

#include <cstdint>
#include <cstdio>

namespace smf {

struct wav_file {
    std::FILE *file;
    uint32_t rate;    // frames per second
    uint32_t frames;  // stereo frames written so far
    bool failed;      // a write failed; the file is still finished, with what it holds
};

// Creates path (replacing it) with a header for the given sample rate. False when it cannot
// be created; the record then holds no file.
bool wav_begin(wav_file *wav, const char *path, uint32_t rate);

// Opens path, a finished WAV file of this format (as wav_finish leaves one) at this rate, to
// append more. False (and no file held) when it is not there or not such a file.
bool wav_continue(wav_file *wav, const char *path, uint32_t rate);

// Appends frames interleaved left, right.
void wav_append(wav_file *wav, const int16_t *samples, uint32_t frames);

// Writes the final sizes into the header and closes the file. False when any write failed.
bool wav_finish(wav_file *wav);

}  // namespace smf

#endif
