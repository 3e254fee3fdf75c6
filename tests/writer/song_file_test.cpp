// The song file's framing: header, end of track, track length, truncation, and failures.
#include <cerrno>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "demo_song.h"
#include "smf_writer.h"
#include "temp_files.h"

namespace {

const char *header_with_length(int length)
{
    static char text[128];
    std::snprintf(text, sizeof text, "4D 54 68 64 00 00 00 06 00 00 00 01 01 E0 4D 54 72 6B %02X %02X %02X %02X",
                  (length >> 24) & 0xFF, (length >> 16) & 0xFF, (length >> 8) & 0xFF, length & 0xFF);
    return text;
}

std::vector<uint8_t> concat(std::vector<uint8_t> a, const std::vector<uint8_t> &b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

TEST(SongFile, OpenWritesTheHeaderAndSetsTheFields)
{
    std::string path = temp_path("open.mid");
    smf_writer *writer = smf_open(path.c_str());
    ASSERT_NE(writer, nullptr);
    EXPECT_EQ(writer->pending_delta, 0);
    EXPECT_EQ(writer->mode, 1);
    EXPECT_EQ(writer->tempo, 500000);
    EXPECT_EQ(writer->time_base, 480);
    EXPECT_EQ(writer->head, nullptr);
    std::fflush(writer->file);
    EXPECT_EQ(read_file(path), hex_bytes(header_with_length(0)));
    EXPECT_EQ(smf_close(writer), 0);
    std::remove(path.c_str());
}

TEST(SongFile, EmptySongIsTwentySixBytes)
{
    std::string path = temp_path("empty.mid");
    smf_writer *writer = smf_open(path.c_str());
    ASSERT_NE(writer, nullptr);
    EXPECT_EQ(smf_close(writer), 0);
    EXPECT_EQ(read_file(path), concat(hex_bytes(header_with_length(4)), hex_bytes("00 FF 2F 00")));
    std::remove(path.c_str());
}

TEST(SongFile, PendingTicksBecomeTheEndOfTrackDelta)
{
    std::string path = temp_path("pending.mid");
    smf_writer *writer = smf_open(path.c_str());
    ASSERT_NE(writer, nullptr);
    smf_advance(writer, 100);
    EXPECT_EQ(smf_close(writer), 0);
    EXPECT_EQ(read_file(path), concat(hex_bytes(header_with_length(4)), hex_bytes("64 FF 2F 00")));
    std::remove(path.c_str());
}

TEST(SongFile, OpeningAnExistingFileTruncatesIt)
{
    std::string path = temp_path("old.mid");
    {
        FILE *old = std::fopen(path.c_str(), "wb");
        ASSERT_NE(old, nullptr);
        std::vector<uint8_t> junk(1000, 0xAA);
        std::fwrite(junk.data(), 1, junk.size(), old);
        std::fclose(old);
    }
    smf_writer *writer = smf_open(path.c_str());
    ASSERT_NE(writer, nullptr);
    EXPECT_EQ(smf_close(writer), 0);
    EXPECT_EQ(read_file(path).size(), 26u);
    std::remove(path.c_str());
}

TEST(SongFile, DemoSongIsTheDocumentedEightyFiveBytes)
{
    std::string path = temp_path("demo.mid");
    smf_writer *writer = smf_open(path.c_str());
    ASSERT_NE(writer, nullptr);
    compose_demo_song(writer);  // the demo program's own melody
    EXPECT_EQ(smf_close(writer), 0);
    EXPECT_EQ(read_file(path), hex_bytes(
        "4D 54 68 64 00 00 00 06 00 00 00 01 01 E0 4D 54 72 6B 00 00 00 3F "
        "00 90 3C 7F 83 60 80 3C 7F 00 90 3E 7F 83 60 80 3E 7F 00 90 40 7F 8F 00 80 40 7F "
        "00 FF 51 03 4C 4B 40 "
        "00 90 3C 7F 30 80 3C 7F 00 90 3E 7F 30 80 3E 7F 00 90 40 7F 81 40 80 40 7F "
        "00 FF 2F 00"));
    std::remove(path.c_str());
}

#ifdef __GLIBC__
// smf_close releases the list right after closing the song file, so the list is read from the
// file's own close: the writer's stream is swapped for one that passes everything on to the
// real file and copies the list before closing it.
struct list_at_close {
    FILE *file;                  // the stream smf_open made
    const smf_writer *writer;
    std::vector<smf_event> list; // the records as they were at the close
};

ssize_t pass_write(void *cookie, const char *bytes, size_t size)
{
    return static_cast<ssize_t>(std::fwrite(bytes, 1, size, static_cast<list_at_close *>(cookie)->file));
}

int pass_seek(void *cookie, off64_t *offset, int whence)
{
    FILE *file = static_cast<list_at_close *>(cookie)->file;
    if (fseeko(file, *offset, whence) != 0)
        return -1;
    *offset = ftello(file);
    return 0;
}

int copy_list_and_close(void *cookie)
{
    list_at_close *seen = static_cast<list_at_close *>(cookie);
    for (const smf_event *e = seen->writer->head; e; e = e->next)
        seen->list.push_back(*e);
    return std::fclose(seen->file);
}

TEST(SongFile, ClosingAppendsEndOfTrackToTheList)
{
    std::string path = temp_path("list.mid");
    smf_writer *writer = smf_open(path.c_str());
    ASSERT_NE(writer, nullptr);
    smf_note(writer, 60, 10);
    smf_advance(writer, 5);
    list_at_close seen{writer->file, writer, {}};
    writer->file = fopencookie(&seen, "wb", {nullptr, pass_write, pass_seek, copy_list_and_close});
    ASSERT_NE(writer->file, nullptr);
    EXPECT_EQ(smf_close(writer), 0);

    ASSERT_EQ(seen.list.size(), 3u);
    const smf_event &last = seen.list.back();
    EXPECT_EQ(last.delta, 5);
    EXPECT_EQ(last.status, 0xFF);
    EXPECT_EQ(last.data1, 0x2F);
    EXPECT_EQ(last.data2, 0x00);
    EXPECT_EQ(last.extra, nullptr);
    EXPECT_EQ(last.next, nullptr);
    EXPECT_EQ(read_file(path),
              concat(hex_bytes(header_with_length(12)), hex_bytes("00 90 3C 7F 0A 80 3C 7F 05 FF 2F 00")));
    std::remove(path.c_str());
}
#endif

#ifndef _WIN32
// A full device takes the header and the first events into the stream's buffer; once the buffer
// must be written, writes fail and so must the close.
TEST(SongFileFaults, FullDeviceReportsShortWritesAndAFailedClose)
{
    smf_writer *writer = smf_open("/dev/full");
    ASSERT_NE(writer, nullptr);
    int result = SMF_PUT_OK;
    int written = 0;
    const uint8_t note[3] = {0x90, 0x3C, 0x7F};
    while (result == SMF_PUT_OK && written < 100000) {
        smf_advance(writer, 7);
        result = smf_put_event(writer, note, 3);
        if (result == SMF_PUT_OK) ++written;
    }
    EXPECT_EQ(result, SMF_PUT_SHORT_WRITE);
    EXPECT_EQ(writer->pending_delta, 7);  // kept for the event that is tried next
    int listed = 0;
    for (smf_event *e = writer->head; e; e = e->next) ++listed;
    EXPECT_EQ(listed, written);  // the failed event is not in the list
    EXPECT_EQ(smf_close(writer), 1);
}

TEST(SongFileFaults, FailedFlushAtCloseIsReported)
{
    smf_writer *writer = smf_open("/dev/full");
    ASSERT_NE(writer, nullptr);
    smf_note(writer, 60, 480);  // still in the stream's buffer
    EXPECT_EQ(smf_close(writer), 1);
}
#endif

TEST(SongFileArguments, NullPathIsRefused)
{
    EXPECT_EQ(smf_open(nullptr), nullptr);
    EXPECT_EQ(smf_close(nullptr), 1);
}

TEST(SongFileDeathTest, UnopenableFileEndsTheProcessWithItsMessage)
{
    std::string path = temp_path("no/such/folder/test.mid");
#ifdef _WIN32
    // In code page 932 the text holds 0x5B ('['), which GoogleTest's simple regex would misread;
    // the Windows demo checks compare its bytes on standard error instead.
    const char *on_stderr = "";
#else
    const char *on_stderr = "^ファイルオープンに失敗しました\n$";
#endif
    EXPECT_EXIT(smf_open(path.c_str()), ::testing::ExitedWithCode(1), on_stderr);
}

// A program's opener: the same writer where smf_open succeeds, a reason and nothing else where
// it would end the process.
TEST(SongFileForPrograms, MissingFolderGivesTheReasonAndTheProcessGoesOn)
{
    std::string path = temp_path("no/such/folder/test.mid");
    int reason = -1;
    testing::internal::CaptureStdout();
    errno = 0;
    EXPECT_EQ(smf_create(path.c_str(), &reason), nullptr);
    int system_reason = errno;
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(reason, SMF_CREATE_CANNOT_OPEN);
    EXPECT_EQ(system_reason, ENOENT);

    EXPECT_EQ(smf_create(nullptr, &reason), nullptr);
    EXPECT_EQ(reason, SMF_CREATE_BAD_PATH);

    std::string good = temp_path("created.mid");
    smf_writer *writer = smf_create(good.c_str(), &reason);
    ASSERT_NE(writer, nullptr);
    EXPECT_EQ(reason, SMF_CREATE_OK);
    smf_note(writer, 60, 480);
    EXPECT_EQ(smf_close(writer), 0);
    EXPECT_EQ(read_file(good).size(), 35u);  // header, one note, end of track
}

}  // namespace
