/*
 * Loads the whole WAV file into memory, checks its RIFF/WAVE header, then walks its chunks: the
 * format chunk supplies channels, rate and bit depth, and the data chunk is scanned for the first
 * 16-bit sample whose magnitude exceeds the threshold. Returns 1 on an unreadable or unsupported
 * file and 0 otherwise, with frame left at -1 when no sample passes.
 */
#include "wav_onset.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

uint32_t le32(const unsigned char *p)
{
    // The top byte is widened first so that shifting a value of 0x80 or more by 24 cannot overflow
    // a signed int.
    return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24;
}

unsigned le16(const unsigned char *p)
{
    return p[0] | p[1] << 8;
}

}  // namespace

int find_wav_onset(const char *path, int threshold, wav_onset *out)
{
    FILE *file = std::fopen(path, "rb");
    if (!file)
        return 1;
    std::vector<unsigned char> bytes;
    unsigned char block[65536];
    size_t got;
    while ((got = std::fread(block, 1, sizeof block, file)) > 0)
        bytes.insert(bytes.end(), block, block + got);
    std::fclose(file);
    if (bytes.size() < 12 || std::memcmp(bytes.data(), "RIFF", 4) != 0 || std::memcmp(bytes.data() + 8, "WAVE", 4) != 0)
        return 1;

    unsigned channels = 0, bits = 0;
    out->rate = 0;
    out->frame = -1;
    // Chunks follow the header, each padded to an even length.
    for (size_t at = 12; at + 8 <= bytes.size();) {
        const unsigned char *chunk = bytes.data() + at;
        const size_t size = le32(chunk + 4);
        const size_t body = at + 8;
        // A chunk whose stated size runs past the file is scanned only as far as the bytes read.
        const size_t end = body + size > bytes.size() ? bytes.size() : body + size;
        if (std::memcmp(chunk, "fmt ", 4) == 0 && size >= 16) {
            channels = le16(chunk + 10);
            out->rate = le32(chunk + 12);
            bits = le16(chunk + 22);
        } else if (std::memcmp(chunk, "data", 4) == 0) {
            // A data chunk seen before any format chunk finds bits still 0 and fails, as does any
            // depth other than 16.
            if (bits != 16 || channels == 0)
                return 1;
            for (size_t i = body; i + 2 <= end; i += 2) {
                const int sample = static_cast<int16_t>(le16(bytes.data() + i));
                if (std::abs(sample) > threshold) {
                    // Byte offset 8 into stereo data is sample 4, hence frame 2.
                    out->frame = static_cast<long>((i - body) / 2 / channels);
                    return 0;
                }
            }
            return 0;
        }
        // A chunk of size 3 is followed by one pad byte, so the next one starts at body + 4.
        at = body + size + (size & 1);
    }
    // Without a data chunk the call succeeds only if a format chunk gave a nonzero rate.
    return out->rate ? 0 : 1;
}
