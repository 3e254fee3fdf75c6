// The walk here follows read_layout's own walk through the wrapper, the header and the chunks,
// only to learn how far to read: where a chunk's length runs past the end of the file, reading
// stops at the end of the file, and read_layout, given the same bytes, decides what that means.
// Whatever read_layout would look at beyond the bytes read, the file does not have.
#include "file_read.h"

#include "translation.h"

#include "chunks.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#ifndef _WIN32
#include <poll.h>
#include <unistd.h>
#endif

namespace smf {

namespace {

enum walk_phase {
    WALK_START,   // the first bytes: RIFF or not
    WALK_RIFF,    // the RIFF wrapper's chunks, looking for "data"
    WALK_HEADER,  // the header chunk
    WALK_TRACKS,  // the chunks after it, up to the last promised track
    WALK_DONE,    // read_layout looks no further
};

constexpr uint64_t no_end = UINT64_MAX;

// Where the walk stands; it picks up there after each read, so a file of many small chunks is
// walked once, not once a read.
struct chunk_walk {
    walk_phase phase;
    uint64_t at;           // the next thing to look at
    uint64_t riff_end;     // the RIFF wrapper's declared end, or no_end
    uint64_t begin, end;   // the standard file inside: [begin, end), end no_end when unwrapped
    uint64_t tracks_left;  // tracks the header promises that are not yet reached
};

// Walks as far as the n bytes read allow. Returns how many bytes from the start of the file the
// walk needs in order to go on; n or less once it is done.
uint64_t walk_chunks(chunk_walk *walk, const uint8_t *file, uint64_t n)
{
    for (;;) {
        switch (walk->phase) {
        case WALK_START: {
            if (n < 4)
                return 4;
            bool riff = std::memcmp(file, "RIFF", 4) == 0;
            if (riff && n < 12)
                return 12;
            walk->phase = WALK_HEADER;
            walk->begin = 0;
            walk->end = no_end;
            if (riff) {
                walk->phase = std::memcmp(file + 8, "RMID", 4) == 0 ? WALK_RIFF : WALK_DONE;
                walk->riff_end = 8 + uint64_t{little_endian32(file + 4)};
                if (walk->riff_end < 12)
                    walk->riff_end = no_end;  // read_layout takes the file's end for it
                walk->at = 12;
            }
            break;
        }
        case WALK_RIFF: {
            if (walk->at >= walk->riff_end || walk->riff_end - walk->at < 8) {
                walk->phase = WALK_DONE;  // no data chunk: refused
                break;
            }
            if (n < walk->at + 8)
                return walk->at + 8;
            uint64_t length = little_endian32(file + walk->at + 4);
            if (std::memcmp(file + walk->at, "data", 4) == 0) {
                walk->begin = walk->at + 8;
                walk->end = std::min(walk->begin + length, walk->riff_end);
                walk->phase = WALK_HEADER;
                break;
            }
            // Other chunks are passed over, with a padding byte after an odd length.
            walk->at += 8 + length + (length & 1);
            if (n < std::min(walk->at, walk->riff_end))
                return std::min(walk->at, walk->riff_end);
            break;
        }
        case WALK_HEADER: {
            uint64_t want = std::min(walk->begin + 14, walk->end);
            if (n < want)
                return want;
            if (want < walk->begin + 14 || std::memcmp(file + walk->begin, "MThd", 4) != 0) {
                walk->phase = WALK_DONE;
                break;
            }
            uint64_t header_length = big_endian(file + walk->begin + 4, 4);
            walk->at = walk->begin + 8 + header_length;
            walk->tracks_left = big_endian(file + walk->begin + 10, 2);
            walk->phase = header_length < 6 ? WALK_DONE : WALK_TRACKS;
            if (n < std::min(walk->at, walk->end))
                return std::min(walk->at, walk->end);
            break;
        }
        case WALK_TRACKS: {
            // Picking up again in the middle of the chunk before: its bytes come first (a stream
            // hands them over a piece at a time).
            if (n < std::min(walk->at, walk->end))
                return std::min(walk->at, walk->end);
            if (walk->tracks_left == 0 || walk->at >= walk->end || walk->end - walk->at < 8) {
                walk->phase = WALK_DONE;
                break;
            }
            if (n < walk->at + 8)
                return walk->at + 8;
            if (std::memcmp(file + walk->at, "MTrk", 4) == 0)
                --walk->tracks_left;
            walk->at += 8 + uint64_t{big_endian(file + walk->at + 4, 4)};
            if (n < std::min(walk->at, walk->end))
                return std::min(walk->at, walk->end);
            break;
        }
        case WALK_DONE:
            return n;
        }
    }
}

// strerror_r comes in two forms: the GNU one returns the text, the POSIX one fills the buffer.
[[maybe_unused]] const char *reason_text(int result, const char *buffer)
{
    return result == 0 ? buffer : translated("理由不明");
}
[[maybe_unused]] const char *reason_text(const char *result, const char *) { return result; }

bool refuse_too_large(const load_context &context, uint64_t size, bool whole, uint64_t limit)
{
    char text[160];
    std::snprintf(text, sizeof text,
                  whole ? translated("ファイルが大きすぎます（%llu バイト。読み込めるのは %llu バイトまでです）")
                        : translated("ファイルが大きすぎます（%llu バイトを超えています。読み込めるのは %llu バイトまでです）"),
                  static_cast<unsigned long long>(size), static_cast<unsigned long long>(limit));
    return refuse_whole(context, text);
}

// How a stream's read ended.
enum stream_read { STREAM_GAVE, STREAM_ENDED, STREAM_FAILED, STREAM_SILENT };

// Reads up to asked bytes from a stream that cannot tell its size (a pipe, a FIFO, a device),
// until it has them all or the stream ends: a pipe hands its bytes over in pieces (64 KiB at a
// time from a slow writer), and a short piece is no end. Waits at most stream_silence_ms for each
// piece: a FIFO nobody writes into, or a device that gives nothing, is given up.
// Through the C library: a stream of its own (a buffer in memory) has no descriptor to wait on,
// and Windows' pipes no poll.
stream_read read_buffered(FILE *file, uint8_t *into, size_t asked, size_t *got, int *error)
{
    while (*got < asked) {
        size_t n = std::fread(into + *got, 1, asked - *got, file);
        *got += n;
        if (n == 0) {
            *error = errno;
            return std::ferror(file) ? STREAM_FAILED : STREAM_ENDED;
        }
    }
    return STREAM_GAVE;
}

stream_read read_stream(FILE *file, uint8_t *into, size_t asked, size_t *got, int *error)
{
    *got = 0;
#ifdef _WIN32
    return read_buffered(file, into, asked, got, error);
#else
    const int fd = fileno(file);
    if (fd < 0)
        return read_buffered(file, into, asked, got, error);
    while (*got < asked) {
        pollfd in = {fd, POLLIN, 0};
        int ready = poll(&in, 1, stream_silence_ms);
        if (ready == 0)
            return STREAM_SILENT;
        if (ready < 0 && errno != EINTR) {
            *error = errno;
            return STREAM_FAILED;
        }
        if (ready < 0)
            continue;
        ssize_t n = read(fd, into + *got, asked - *got);
        if (n == 0)
            return STREAM_ENDED;
        if (n < 0 && errno != EINTR && errno != EAGAIN) {
            *error = errno;
            return STREAM_FAILED;
        }
        if (n > 0)
            *got += static_cast<size_t>(n);
    }
    return STREAM_GAVE;
#endif
}

}  // namespace

bool refuse_with_reason(const load_context &context, const char *problem, int error)
{
    char buffer[200] = "";
#ifdef _WIN32
    const char *reason = strerror_s(buffer, sizeof buffer, error) == 0 ? buffer : translated("理由不明");
#else
    const char *reason = reason_text(strerror_r(error, buffer, sizeof buffer), buffer);
#endif
    char text[320];
    std::snprintf(text, sizeof text, translated("%s（%s）"), problem, reason);
    return refuse_whole(context, text);
}

bool read_song_file(const load_context &context, FILE *file, uint64_t known_size, uint64_t limit,
                    std::vector<uint8_t> *bytes)
{
    bytes->clear();
    chunk_walk walk{};
    for (;;) {
        uint64_t have = bytes->size();
        uint64_t want = walk_chunks(&walk, bytes->data(), have);
        if (want <= have)
            return true;
        // Once the first bytes show a MIDI file, a plain file larger than any song is not read on.
        bool midi = walk.phase == WALK_RIFF || walk.phase == WALK_TRACKS;
        if (midi && known_size != unknown_size && known_size > limit)
            return refuse_too_large(context, known_size, true, limit);
        // A declared length is not trusted with memory before its bytes come: from a stream of
        // unknown size the buffer grows at most twofold a read. One byte past the limit is
        // enough to refuse a stream.
        uint64_t step = known_size != unknown_size && known_size > have ? known_size - have
                                                                        : std::max<uint64_t>(have, 1 << 16);
        want = std::min({want, limit + 1, have + step});
        size_t asked = static_cast<size_t>(want - have);
        bytes->resize(static_cast<size_t>(want));
        size_t got = 0;
        int error = 0;
        bool ended = false;
        if (known_size == unknown_size) {
            stream_read result = read_stream(file, bytes->data() + have, asked, &got, &error);
            bytes->resize(static_cast<size_t>(have + got));
            if (result == STREAM_FAILED)
                return refuse_with_reason(context, translated("ファイルを読み込めません"), error);
            if (result == STREAM_SILENT) {
                char text[160];
                std::snprintf(text, sizeof text, translated("ファイルから %d 秒待ってもデータが届きません（読み込みをやめました）"),
                              stream_silence_ms / 1000);
                return refuse_whole(context, text);
            }
            ended = result == STREAM_ENDED;
        } else {
            errno = 0;
            got = std::fread(bytes->data() + have, 1, asked, file);
            error = errno;
            bytes->resize(static_cast<size_t>(have + got));
            if (got < asked && std::ferror(file))
                return refuse_with_reason(context, translated("ファイルを読み込めません"), error);
            ended = got < asked;
        }
        if (bytes->size() > limit)
            return refuse_too_large(context, limit, false, limit);
        if (ended)
            return true;  // the file ends here
    }
}

}  // namespace smf
