#include "wav_file.h"

#include <cstring>

namespace smf {

namespace {

constexpr uint32_t channels = 2;
constexpr uint32_t bytes_per_frame = channels * 2;
constexpr long header_size = 44;

void put_u32(uint8_t *at, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        at[i] = static_cast<uint8_t>(value >> (8 * i));
}

void put_u16(uint8_t *at, uint32_t value)
{
    at[0] = static_cast<uint8_t>(value);
    at[1] = static_cast<uint8_t>(value >> 8);
}

void fill_header(uint8_t *header, uint32_t rate, uint32_t frames)
{
    uint32_t data_size = frames * bytes_per_frame;
    const char *tags[] = {"RIFF", "WAVE", "fmt ", "data"};
    const int tag_at[] = {0, 8, 12, 36};
    for (int t = 0; t < 4; ++t)
        for (int i = 0; i < 4; ++i)
            header[tag_at[t] + i] = static_cast<uint8_t>(tags[t][i]);
    put_u32(header + 4, 36 + data_size);
    put_u32(header + 16, 16);                       // format chunk size
    put_u16(header + 20, 1);                        // PCM
    put_u16(header + 22, channels);
    put_u32(header + 24, rate);
    put_u32(header + 28, rate * bytes_per_frame);   // bytes per second
    put_u16(header + 32, bytes_per_frame);
    put_u16(header + 34, 16);                       // bits per sample
    put_u32(header + 40, data_size);
}

}  // namespace

bool wav_begin(wav_file *wav, const char *path, uint32_t rate)
{
    wav->rate = rate;
    wav->frames = 0;
    wav->failed = false;
    wav->file = std::fopen(path, "wb");
    if (!wav->file)
        return false;
    uint8_t header[header_size];
    fill_header(header, rate, 0);
    if (std::fwrite(header, 1, sizeof header, wav->file) != sizeof header) {
        std::fclose(wav->file);
        wav->file = nullptr;
        return false;
    }
    return true;
}

bool wav_continue(wav_file *wav, const char *path, uint32_t rate)
{
    wav->rate = rate;
    wav->failed = false;
    wav->file = std::fopen(path, "r+b");
    if (!wav->file)
        return false;
    uint8_t found[header_size];
    long size = -1;
    if (std::fread(found, 1, sizeof found, wav->file) == sizeof found && std::fseek(wav->file, 0, SEEK_END) == 0)
        size = std::ftell(wav->file);
    // Only a file whose header is the one this writer would give its length is continued.
    if (size >= header_size && (size - header_size) % bytes_per_frame == 0) {
        wav->frames = static_cast<uint32_t>((size - header_size) / bytes_per_frame);
        uint8_t expected[header_size];
        fill_header(expected, rate, wav->frames);
        if (std::memcmp(found, expected, sizeof found) == 0)
            return true;
    }
    std::fclose(wav->file);
    wav->file = nullptr;
    return false;
}

void wav_append(wav_file *wav, const int16_t *samples, uint32_t frames)
{
    // The samples are little-endian on every machine this layer runs on, as WAV wants them.
    size_t count = static_cast<size_t>(frames) * channels;
    if (std::fwrite(samples, sizeof *samples, count, wav->file) != count)
        wav->failed = true;
    wav->frames += frames;
}

bool wav_finish(wav_file *wav)
{
    uint8_t header[header_size];
    fill_header(header, wav->rate, wav->frames);
    if (std::fseek(wav->file, 0, SEEK_SET) != 0 || std::fwrite(header, 1, sizeof header, wav->file) != sizeof header)
        wav->failed = true;
    if (std::fclose(wav->file) != 0)
        wav->failed = true;
    wav->file = nullptr;
    return !wav->failed;
}

}  // namespace smf
