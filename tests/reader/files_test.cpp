// Files read from disk, pipes and devices: the loader reads what the header and the chunks ask
// for and no more, so an endless stream or a huge file that is no song is refused at once.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "file_read.h"
#include "smf_reader.h"
#include "song_bytes.h"

#ifndef _WIN32
#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

const char *const not_midi = "0 バイト目: MIDI ファイルではありません（MThd で始まっていません）";
const bytes two_notes_song = join({header(0, 1, 480), track("00 90 3C 40 60 80 3C 00 00 FF 2F 00")});

std::string message_of_loading(const std::string &path)
{
    char message[512] = "untouched";
    smf_writer *list = smf_song_load(path.c_str(), message, sizeof message);
    smf_close(list);
    return list ? std::string("(loaded) ") + message : message;
}

#ifndef _WIN32  // where a file of gigabytes with nothing in it takes no room
// A file of `size` bytes that begins with `head` and holds nothing after it.
std::string sparse_file(const bytes &head, uintmax_t size)
{
    std::string path = temp_file_of(head, "sparse.mid");
    std::filesystem::resize_file(path, size);
    return path;
}
#endif

TEST(LoaderFiles, WhatIsNoMidiFileIsRefusedAfterItsFirstBytes)
{
    std::vector<std::string> paths = {
        temp_file_of(join({hex_bytes("00 00 00 00"), two_notes_song}), "junk.mid"),
#ifndef _WIN32
        "/dev/zero",
        sparse_file(bytes{'J', 'U', 'N', 'K'}, uintmax_t{3} << 30),
#endif
    };
    for (const std::string &path : paths) {
        EXPECT_EQ(message_of_loading(path), path + ": " + not_midi);
        if (path.rfind("/dev/", 0) != 0)
            std::remove(path.c_str());
    }
}

#ifndef _WIN32
TEST(LoaderFiles, AMidiFileLargerThanAnySongIsRefusedWithItsSize)
{
    bytes riff_song = join({hex_bytes("52 49 46 46 2E 00 00 00 52 4D 49 44 64 61 74 61 22 00 00 00"), two_notes_song});
    for (const bytes &head : {two_notes_song, riff_song}) {
        std::string path = sparse_file(head, (uintmax_t{2} << 30) + 1);
        EXPECT_EQ(message_of_loading(path),
                  path + ": ファイルが大きすぎます（2147483649 バイト。読み込めるのは 1073741824 バイトまでです）");
        std::remove(path.c_str());
    }
}

// The cap is a size a file may have: exactly the cap loads, a byte more is refused with its size.
// The song is at the file's start and the rest a hole, so nothing of it is read either way.
TEST(LoaderFiles, TheSizeCapLetsExactlyTheCapThrough)
{
    const uintmax_t cap = uintmax_t{1} << 30;
    std::string path = sparse_file(two_notes_song, cap);
    EXPECT_EQ(message_of_loading(path), "(loaded) ");
    std::filesystem::resize_file(path, cap + 1);
    EXPECT_EQ(message_of_loading(path),
              path + ": ファイルが大きすぎます（1073741825 バイト。読み込めるのは 1073741824 バイトまでです）");
    std::remove(path.c_str());
}

// A stream's bytes are counted as they come: a song of exactly the limit is read whole, one
// whose last chunk ends a byte past it is refused.
TEST(LoaderFiles, AStreamOfExactlyTheLimitIsReadWhole)
{
    const uint64_t limit = 4096;
    for (uint64_t total : {limit - 1, limit, limit + 1}) {
        SCOPED_TRACE(total);
        bytes stream = join({header(0, 1, 480), chunk("MTrk", bytes(total - 14 - 8, 0))});
        ASSERT_EQ(stream.size(), total);
        FILE *file = fmemopen(stream.data(), stream.size(), "rb");
        ASSERT_NE(file, nullptr);
        char message[256] = "";
        smf::load_context context{nullptr, 0, "stream", message, sizeof message};
        std::vector<uint8_t> read;
        bool whole = smf::read_song_file(context, file, smf::unknown_size, limit, &read);
        std::fclose(file);
        if (total <= limit) {
            EXPECT_TRUE(whole) << message;
            EXPECT_EQ(read, stream);
        } else {
            EXPECT_FALSE(whole);
            EXPECT_STREQ(message, "stream: ファイルが大きすぎます（4096 バイトを超えています。読み込めるのは 4096 バイトまでです）");
        }
    }
}

// Writes bytes into a pipe until they are all written or the reading end is closed; the count.
size_t feed(int fd, const bytes &stream)
{
    size_t written = 0;
    while (written < stream.size()) {
        ssize_t n = write(fd, stream.data() + written, std::min<size_t>(1 << 16, stream.size() - written));
        if (n <= 0)
            break;  // the reader is gone
        written += static_cast<size_t>(n);
    }
    close(fd);
    return written;
}

struct ignored_sigpipe {
    void (*before)(int) = std::signal(SIGPIPE, SIG_IGN);
    ~ignored_sigpipe() { std::signal(SIGPIPE, before); }
};

// 8 MiB of junk after the song: a loader that read on to the stream's end would take it all.
TEST(LoaderFiles, AStreamIsReadNoFurtherThanItsChunksNeed)
{
    ignored_sigpipe quiet;
    const bytes junk(8 << 20, 0x55);
    const struct {
        const char *what;
        bytes stream;
        std::string expected;  // after the name
    } cases[] = {
        {"a song", join({two_notes_song, junk}), "(loaded) "},
        {"two tracks with a chunk of another kind between them",
         join({header(1, 2, 480), track("00 FF 2F 00"), chunk("XFIH", bytes(100, 1)), track("00 FF 2F 00"), junk}),
         "(loaded) "},
        {"no song", junk, not_midi},
    };
    for (const auto &c : cases) {
        std::string path = temp_path("stream.mid");
        ASSERT_EQ(mkfifo(path.c_str(), 0600), 0) << std::strerror(errno);
        size_t written = 0;
        std::thread feeder([&] { written = feed(open(path.c_str(), O_WRONLY), c.stream); });
        std::string message = message_of_loading(path);
        feeder.join();
        std::remove(path.c_str());
        bool loaded = c.expected == "(loaded) ";
        EXPECT_EQ(message, loaded ? c.expected : path + ": " + c.expected) << c.what;
        EXPECT_LT(written, c.stream.size()) << c.what << ": the loader read the stream to its end";
    }
}

size_t events_in(const smf_writer *list)
{
    size_t count = 0;
    for (const smf_event *e = list ? list->head : nullptr; e; e = e->next)
        ++count;
    return count;
}

// A song larger than a pipe's buffer comes through a FIFO in pieces: it is read whole, every
// event of its one long track loaded (not only those of the first 64 KiB) and no warning given.
TEST(LoaderFiles, ASongFromAPipeIsReadWhole)
{
    ignored_sigpipe quiet;
    bytes events;
    for (int i = 0; i < 60000; ++i)
        events.insert(events.end(), {0x00, 0xB0, 0x07, static_cast<uint8_t>(i & 0x7F)});
    const bytes end = hex_bytes("00 FF 2F 00");
    events.insert(events.end(), end.begin(), end.end());
    const bytes song = join({header(0, 1, 480), track(events)});
    char message[512] = "";
    smf_writer *from_memory = smf_song_load_bytes(song.data(), song.size(), "song", message, sizeof message);
    ASSERT_NE(from_memory, nullptr) << message;
    const size_t expected = events_in(from_memory);
    smf_close(from_memory);

    std::string path = temp_path("big_stream.mid");
    ASSERT_EQ(mkfifo(path.c_str(), 0600), 0) << std::strerror(errno);
    std::thread feeder([&] { feed(open(path.c_str(), O_WRONLY), song); });
    smf_writer *from_pipe = smf_song_load(path.c_str(), message, sizeof message);
    feeder.join();
    std::remove(path.c_str());
    EXPECT_STREQ(message, "");
    EXPECT_EQ(events_in(from_pipe), expected);
    smf_close(from_pipe);
}

// A stream's size is not known before it ends: past the limit, it is refused.
TEST(LoaderFiles, AStreamLongerThanTheLimitIsRefused)
{
    ignored_sigpipe quiet;
    bytes stream = join({header(0, 1, 480), hex_bytes("4D 54 72 6B 7F FF FF FF"), bytes(1 << 20, 0)});
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    std::thread feeder([&] { feed(ends[1], stream); });
    FILE *file = fdopen(ends[0], "rb");
    char message[256] = "";
    smf::load_context context{nullptr, 0, "stream", message, sizeof message};
    std::vector<uint8_t> read;
    EXPECT_FALSE(smf::read_song_file(context, file, smf::unknown_size, 4096, &read));
    std::fclose(file);
    feeder.join();
    EXPECT_STREQ(message, "stream: ファイルが大きすぎます（4096 バイトを超えています。読み込めるのは 4096 バイトまでです）");
    EXPECT_LE(read.size(), 4097u);
}

TEST(LoaderFiles, AFileThatCannotBeReadSaysWhy)
{
    std::string missing = temp_path("missing.mid");
    EXPECT_EQ(message_of_loading(missing), missing + ": ファイルを開けません（" + std::strerror(ENOENT) + "）");
    std::string folder = temp_path("folder.mid");
    std::filesystem::create_directory(folder);
    EXPECT_EQ(message_of_loading(folder), folder + ": ファイルを読み込めません（" + std::strerror(EISDIR) + "）");
    std::filesystem::remove(folder);
}
#endif

}  // namespace
