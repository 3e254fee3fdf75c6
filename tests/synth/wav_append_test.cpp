// Continuing a WAV file (smfplay's second song of a command line goes after the first): only a
// file this writer finished, at the same format and with nothing after its sound, is continued;
// any other file is refused and left exactly as it was, since it may be the user's own.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include <sndfile.h>

#include "list_builder.h"
#include "size_cap.h"
#include "smf_player.h"
#include "smf_writer.h"
#include "temp_files.h"
#include "wav_file.h"

namespace {

void write_bytes(const std::string &path, const std::vector<uint8_t> &bytes)
{
    std::FILE *file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    ASSERT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), file), bytes.size());
    std::fclose(file);
}

// A file of our writer: frames of a quiet ramp at rate, finished.
void ours(const std::string &path, uint32_t rate, uint32_t frames)
{
    smf::wav_file wav;
    ASSERT_TRUE(smf::wav_begin(&wav, path.c_str(), rate));
    std::vector<int16_t> samples(frames * 2);
    for (uint32_t i = 0; i < samples.size(); ++i)
        samples[i] = static_cast<int16_t>(i % 200);
    ASSERT_TRUE(smf::wav_append(&wav, samples.data(), frames));
    ASSERT_TRUE(smf::wav_finish(&wav));
}

// A WAV file of the same format written by libsndfile (its own header, 44 bytes).
void libsndfile_wav(const std::string &path)
{
    SF_INFO info = {};
    info.samplerate = 44100;
    info.channels = 2;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE *out = sf_open(path.c_str(), SFM_WRITE, &info);
    ASSERT_NE(out, nullptr) << sf_strerror(nullptr);
    std::vector<short> samples(2 * 4410, 100);
    ASSERT_EQ(sf_writef_short(out, samples.data(), 4410), 4410);
    sf_close(out);
}

struct foreign_case {
    const char *name;
    std::function<void(const std::string &)> make;
};

const foreign_case foreign_files[] = {
    {"a text file", [](const std::string &p) {
         const std::string text = "これは WAV ファイルではありません\n";
         write_bytes(p, std::vector<uint8_t>(text.begin(), text.end()));
     }},
    {"an empty file", [](const std::string &p) { write_bytes(p, {}); }},
    {"a WAV file of the same format by another writer", libsndfile_wav},
    {"ours at 48 kHz", [](const std::string &p) { ours(p, 48000, 4800); }},
    {"ours with a byte after its sound", [](const std::string &p) {
         ours(p, 44100, 4410);
         std::vector<uint8_t> bytes = read_file(p);
         bytes.push_back(0);
         write_bytes(p, bytes);
     }},
    {"ours cut in the middle of a frame", [](const std::string &p) {
         ours(p, 44100, 4410);
         std::vector<uint8_t> bytes = read_file(p);
         bytes.resize(bytes.size() - 2);
         write_bytes(p, bytes);
     }},
};

TEST(WavFile, OnlyItsOwnFinishedFileOfTheSameRateIsContinued)
{
    for (const foreign_case &c : foreign_files) {
        SCOPED_TRACE(c.name);
        const std::string path = temp_path("foreign.wav");
        c.make(path);
        const std::vector<uint8_t> before = read_file(path);
        smf::wav_file wav;
        EXPECT_FALSE(smf::wav_continue(&wav, path.c_str(), 44100));
        EXPECT_EQ(wav.file, nullptr);
        EXPECT_EQ(read_file(path), before);
        std::remove(path.c_str());
    }
    // Its own: continued after the last frame, and finished with the frames of both.
    const std::string path = temp_path("ours.wav");
    ours(path, 44100, 4410);
    smf::wav_file wav;
    ASSERT_TRUE(smf::wav_continue(&wav, path.c_str(), 44100));
    EXPECT_EQ(wav.frames, 4410u);
    const int16_t frame[2] = {7, -7};
    ASSERT_TRUE(smf::wav_append(&wav, frame, 1));
    ASSERT_TRUE(smf::wav_finish(&wav));
    SF_INFO info = {};
    SNDFILE *read = sf_open(path.c_str(), SFM_READ, &info);
    ASSERT_NE(read, nullptr) << sf_strerror(nullptr);
    EXPECT_EQ(info.frames, 4411);
    sf_close(read);
    std::remove(path.c_str());
}

// Note 60 for 0.1 s, then the end.
smf_writer *short_song()
{
    smf_writer *song = smf::list_new();
    const uint8_t on[3] = {0x90, 60, 100}, off[3] = {0x80, 60, 0}, end[3] = {0xFF, 0x2F, 0x00};
    smf::list_append(song, 0, on, 3);
    smf::list_append(song, 96, off, 3);
    smf::list_append(song, 0, end, 3);
    return song;
}

int render_appending(smf_writer *song, const std::string &path, smf_playback *request)
{
    smf_playback_init(request);
    request->quiet = 1;
    request->wav_path = path.c_str();
    request->wav_append = 1;
    request->wav_limit = 60;
    return smf_play_with(song, request);
}

// A file to continue that this writer did not write in this format is refused and left as it is,
// not replaced by a new rendering.
TEST(WavRender, AppendingRefusesAFileItCannotContinueAndLeavesItAlone)
{
    size_cap cap(64 << 20);
    smf_writer *song = short_song();
    for (const foreign_case &c : foreign_files) {
        SCOPED_TRACE(c.name);
        const std::string path = temp_path("foreign.wav");
        c.make(path);
        const std::vector<uint8_t> before = read_file(path);
        smf_playback request;
        EXPECT_EQ(render_appending(song, path, &request), SMF_PLAY_NO_DEVICE);
        EXPECT_EQ(request.open_failure, SMF_DEVICE_FILE_NOT_CREATED);
        EXPECT_EQ(read_file(path), before);
        std::remove(path.c_str());
    }
    smf_close(song);
}

// What the library rendered itself is continued: its sound is kept as it was, the new sound
// follows, and the header counts both.
TEST(WavRender, AppendingContinuesItsOwnRendering)
{
    size_cap cap(64 << 20);
    smf_writer *song = short_song();
    const std::string path = temp_path("two_songs.wav");
    smf_playback request;
    smf_playback_init(&request);
    request.quiet = 1;
    request.wav_path = path.c_str();
    request.wav_limit = 60;
    ASSERT_EQ(smf_play_with(song, &request), SMF_PLAY_END_OF_TRACK);
    const std::vector<uint8_t> first = read_file(path);
    ASSERT_GT(first.size(), static_cast<size_t>(smf::wav_header_size));

    EXPECT_EQ(render_appending(song, path, &request), SMF_PLAY_END_OF_TRACK);
    const std::vector<uint8_t> both = read_file(path);
    ASSERT_GT(both.size(), first.size());
    EXPECT_TRUE(std::equal(first.begin() + smf::wav_header_size, first.end(), both.begin() + smf::wav_header_size))
        << "the first song's sound changed";
    SF_INFO info = {};
    SNDFILE *read = sf_open(path.c_str(), SFM_READ, &info);
    ASSERT_NE(read, nullptr) << sf_strerror(nullptr);
    EXPECT_EQ(static_cast<size_t>(info.frames), (both.size() - smf::wav_header_size) / 4);
    sf_close(read);
    std::remove(path.c_str());
    smf_close(song);
}

}  // namespace
