// A 16-bit stereo PCM WAV file written as it grows. Its header leaves room (a JUNK chunk) for the
// RF64 form's ds64 chunk, so a file that passes the RIFF limit of 4 GiB is finished as RF64, the
// way libsndfile and the EBU's recommendation do it, and a shorter one stays a plain WAV file
// (WAVE_FORMAT_PCM, which every reader takes). Its header is made consistent with what it holds
// when it is finished, also after a failed write. Into a pipe, a FIFO or a device, which cannot
// go back to its start, the header goes first with the largest sizes it can hold, as sox and
// ffmpeg write a WAV stream: a reader takes the data as running to the stream's end.
#ifndef PLATFORM_BACKENDS_FLUIDSYNTH_WAV_FILE_H
#define PLATFORM_BACKENDS_FLUIDSYNTH_WAV_FILE_H

#include <cstdint>
#include <cstdio>
#include <string>

namespace smf {

struct wav_file {
    std::FILE *file = nullptr;
    uint32_t rate = 0;    // frames per second
    uint64_t frames = 0;  // stereo frames in the file so far
    bool failed = false;  // a write failed: nothing more is written
    bool streaming = false;  // no going back: the header was written once, for a stream
    std::string path;
    std::string error;    // the path and the system's words for the first failure
};

// Creates path (replacing it) for the given sample rate. False, with error set, when it cannot
// be created; the record then holds no file.
bool wav_begin(wav_file *wav, const char *path, uint32_t rate);

// Opens path, a file this writer finished at this rate, to append more. False (and no file held)
// when it is not there or not such a file. A stream (a pipe, a FIFO) is continued as it is: what
// came before in it cannot be read back.
bool wav_continue(wav_file *wav, const char *path, uint32_t rate);

// Appends frames interleaved left, right. False once a write has failed; nothing is written after.
bool wav_append(wav_file *wav, const int16_t *samples, uint32_t frames);

// Writes the header for what the file holds (RF64 past the RIFF limit) and closes the file.
// False when any write failed.
bool wav_finish(wav_file *wav);

// The header's size: the sound starts there.
constexpr long wav_header_size = 80;

}  // namespace smf

#endif
