#include "wav_file.h"
#include "translation.h"

#include <cerrno>
#include <cstring>

#include <sys/stat.h>
#ifndef _WIN32
#include <fcntl.h>
#include <chrono>
#include <thread>
#include <unistd.h>
#endif

namespace smf {

namespace {

constexpr uint32_t channels = 2;
constexpr uint32_t bytes_per_frame = channels * 2;
// RIFF, its size, WAVE; a 28-byte JUNK (or ds64) chunk; the 16-byte fmt chunk; data and its size.
constexpr long ds64_at = 12, fmt_at = 48, data_at = 72;
constexpr uint64_t riff_limit = 0xFFFFFFFFu;

void put_u32(uint8_t *at, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        at[i] = static_cast<uint8_t>(value >> (8 * i));
}

void put_u64(uint8_t *at, uint64_t value)
{
    put_u32(at, static_cast<uint32_t>(value));
    put_u32(at + 4, static_cast<uint32_t>(value >> 32));
}

void put_u16(uint8_t *at, uint32_t value)
{
    at[0] = static_cast<uint8_t>(value);
    at[1] = static_cast<uint8_t>(value >> 8);
}

void put_tag(uint8_t *at, const char *tag)
{
    std::memcpy(at, tag, 4);
}

// A stream's length is not known when its header goes out: the largest a RIFF size can say.
constexpr uint64_t stream_frames = (riff_limit - (wav_header_size - 8)) / bytes_per_frame;

void fill_header(uint8_t *header, uint32_t rate, uint64_t frames, bool streaming = false)
{
    std::memset(header, 0, wav_header_size);
    const uint64_t data_size = frames * bytes_per_frame;
    const uint64_t riff_size = static_cast<uint64_t>(wav_header_size) - 8 + data_size;
    const bool rf64 = riff_size > riff_limit;
    put_tag(header, rf64 ? "RF64" : "RIFF");
    put_u32(header + 4, rf64 ? 0xFFFFFFFFu : static_cast<uint32_t>(riff_size));
    put_tag(header + 8, "WAVE");
    put_tag(header + ds64_at, rf64 ? "ds64" : "JUNK");
    put_u32(header + ds64_at + 4, 28);
    if (rf64) {
        put_u64(header + ds64_at + 8, riff_size);
        put_u64(header + ds64_at + 16, data_size);
        put_u64(header + ds64_at + 24, frames);  // the sample count; the table after it is empty
    }
    put_tag(header + fmt_at, "fmt ");
    put_u32(header + fmt_at + 4, 16);
    put_u16(header + fmt_at + 8, 1);                        // PCM
    put_u16(header + fmt_at + 10, channels);
    put_u32(header + fmt_at + 12, rate);
    put_u32(header + fmt_at + 16, rate * bytes_per_frame);  // bytes per second
    put_u16(header + fmt_at + 20, bytes_per_frame);
    put_u16(header + fmt_at + 22, 16);                      // bits per sample
    put_tag(header + data_at, "data");
    put_u32(header + data_at + 4, rf64 ? 0xFFFFFFFFu : static_cast<uint32_t>(data_size));
    if (streaming) {
        put_u32(header + 4, 0xFFFFFFFFu);
        put_u32(header + data_at + 4, 0xFFFFFFFFu);
    }
}

// Opens path for writing. A FIFO's opening waits for a reader, for ever: here at most
// fifo_reader_wait_ms, then it fails with ENXIO ("No such device or address": no reader).
constexpr int fifo_reader_wait_ms = 3000;

std::FILE *open_for_writing(const char *path)
{
#ifndef _WIN32
    struct stat status;
    if (stat(path, &status) == 0 && S_ISFIFO(status.st_mode)) {
        int fd = -1;
        for (int waited = 0; (fd = open(path, O_WRONLY | O_NONBLOCK | O_CLOEXEC)) < 0 && errno == ENXIO &&
                             waited < fifo_reader_wait_ms;
             waited += 20)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        if (fd < 0)
            return nullptr;
        fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);  // a slow reader is waited for
        std::FILE *file = fdopen(fd, "wb");
        if (!file)
            close(fd);
        return file;
    }
#endif
    return std::fopen(path, "wb");
}

// A file that cannot go back to its start to correct its header.
bool is_stream(std::FILE *file)
{
    struct stat status;
    return fstat(fileno(file), &status) == 0 && !S_ISREG(status.st_mode);
}

// The first failure is the one reported: the path and the system's words.
void note_failure(wav_file *wav, int error)
{
    if (wav->failed)
        return;
    wav->failed = true;
    wav->error = wav->path + ": " + std::strerror(error ? error : EIO);
}

}  // namespace

bool wav_begin(wav_file *wav, const char *path, uint32_t rate)
{
    *wav = wav_file{};
    wav->rate = rate;
    wav->path = path;
    errno = 0;
    wav->file = open_for_writing(path);
    if (!wav->file) {
        note_failure(wav, errno);
        if (errno == ENXIO)  // a FIFO nobody reads
        {
            char text[160];
            std::snprintf(text, sizeof text, translated(": %d 秒待ってもこのFIFOを読むプロセスがありません"),
                          fifo_reader_wait_ms / 1000);
            wav->error = wav->path + text;
        }
        return false;
    }
    wav->streaming = is_stream(wav->file);
    uint8_t header[wav_header_size];
    fill_header(header, rate, wav->streaming ? stream_frames : 0, wav->streaming);
    if (std::fwrite(header, 1, sizeof header, wav->file) != sizeof header) {
        note_failure(wav, errno);
        std::fclose(wav->file);
        wav->file = nullptr;
        return false;
    }
    return true;
}

bool wav_continue(wav_file *wav, const char *path, uint32_t rate)
{
    *wav = wav_file{};
    wav->rate = rate;
    wav->path = path;
    struct stat status;
    if (stat(path, &status) == 0 && !S_ISREG(status.st_mode)) {
        // Opened for writing only: opened for reading too, a pipe would give back our own bytes.
        wav->file = open_for_writing(path);
        wav->streaming = wav->file != nullptr;
        return wav->streaming;
    }
    wav->file = std::fopen(path, "r+b");
    if (!wav->file)
        return false;
    uint8_t found[wav_header_size];
    bool read = std::fread(found, 1, sizeof found, wav->file) == sizeof found && std::fseek(wav->file, 0, SEEK_END) == 0;
    long long size = read ? static_cast<long long>(ftello(wav->file)) : -1;
    // Only a file whose header is the one this writer would give its length is continued.
    if (size >= wav_header_size && (size - wav_header_size) % bytes_per_frame == 0) {
        wav->frames = static_cast<uint64_t>(size - wav_header_size) / bytes_per_frame;
        uint8_t expected[wav_header_size];
        fill_header(expected, rate, wav->frames);
        if (std::memcmp(found, expected, sizeof found) == 0)
            return true;
    }
    std::fclose(wav->file);
    wav->file = nullptr;
    return false;
}

bool wav_append(wav_file *wav, const int16_t *samples, uint32_t frames)
{
    if (wav->failed)
        return false;
    // The samples are little-endian on every machine this layer runs on, as WAV wants them.
    size_t count = static_cast<size_t>(frames) * channels;
    errno = 0;
    size_t written = std::fwrite(samples, sizeof *samples, count, wav->file);
    wav->frames += written / channels;
    if (written != count) {
        note_failure(wav, errno);
        return false;
    }
    return true;
}

bool wav_finish(wav_file *wav)
{
    // What reached the disk is what the header counts: a failed write may have left part of a
    // buffer behind, so the buffered bytes go first and the file's size decides.
    errno = 0;
    if (std::fflush(wav->file) != 0)
        note_failure(wav, errno);
    if (wav->streaming) {  // its header went out first, for good
        errno = 0;
        if (std::fclose(wav->file) != 0)
            note_failure(wav, errno);
        wav->file = nullptr;
        return !wav->failed;
    }
    if (wav->failed && std::fseek(wav->file, 0, SEEK_END) == 0) {
        long long size = static_cast<long long>(ftello(wav->file));
        wav->frames = size > wav_header_size ? static_cast<uint64_t>(size - wav_header_size) / bytes_per_frame : 0;
    }
    uint8_t header[wav_header_size];
    fill_header(header, wav->rate, wav->frames);
    errno = 0;
    if (std::fseek(wav->file, 0, SEEK_SET) != 0 || std::fwrite(header, 1, sizeof header, wav->file) != sizeof header)
        note_failure(wav, errno);
    errno = 0;
    if (std::fclose(wav->file) != 0)
        note_failure(wav, errno);
    wav->file = nullptr;
    return !wav->failed;
}

}  // namespace smf
