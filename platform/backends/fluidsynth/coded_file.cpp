/*
 * Writes 16-bit stereo sound into a compressed file through libsndfile: coded_begin opens the file
 * and keeps its handle, coded_append writes interleaved frames, and coded_finish closes it and
 * clears the handle. Once a write fails, failed stays set and later appends write nothing, so
 * error keeps the first failure's words.
 */
#include "coded_file.h"

#include <sndfile.h>

#include "../../devices.h"

namespace smf {

bool coded_begin(coded_file *coded, const char *path, uint32_t rate, int format)
{
    SF_INFO info{};
    info.samplerate = static_cast<int>(rate);
    info.channels = 2;
    // Any format other than FLAC or Opus becomes Ogg Vorbis.
    info.format = format == RENDER_FLAC ? SF_FORMAT_FLAC | SF_FORMAT_PCM_16
                : format == RENDER_OPUS ? SF_FORMAT_OGG | SF_FORMAT_OPUS
                                        : SF_FORMAT_OGG | SF_FORMAT_VORBIS;
    SNDFILE *file = sf_open(path, SFM_WRITE, &info);
    if (!file) {
        // With no handle yet, a null handle asks libsndfile for the error of the failed open.
        coded->error = std::string(path) + ": " + sf_strerror(nullptr);
        return false;
    }
    coded->file = file;
    return true;
}

bool coded_append(coded_file *coded, const int16_t *samples, uint32_t frames)
{
    if (coded->failed)
        return false;
    SNDFILE *file = static_cast<SNDFILE *>(coded->file);
    if (sf_writef_short(file, samples, frames) != static_cast<sf_count_t>(frames)) {
        coded->failed = true;
        coded->error = std::string("libsndfile: ") + sf_strerror(file);
    }
    return !coded->failed;
}

bool coded_finish(coded_file *coded)
{
    // A close failure is recorded only when no write failed before it, so error keeps the first
    // failure.
    if (coded->file && sf_close(static_cast<SNDFILE *>(coded->file)) != 0 && !coded->failed) {
        coded->failed = true;
        coded->error = "libsndfile: the file could not be finished";
    }
    coded->file = nullptr;
    return !coded->failed;
}

}  // namespace smf
