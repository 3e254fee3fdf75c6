// Rendering device 0 into a WAV file as fast as it goes: a stop ends it during the longest gap,
// a failed write ends it at once with the system's words, a song longer than the limit stops at
// the limit, and a file past the RIFF limit of 4 GiB is written as RF64 (checked on a sparse file
// by libsndfile, which reads the header alone where sox reads the whole file).
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <string>
#include <thread>

#include <fstream>
#include <iterator>

#include <sys/resource.h>
#include <sys/stat.h>

#include <sndfile.h>

#include "list_builder.h"
#include "listening.h"
#include "smf_player.h"
#include "smf_writer.h"
#include "temp_files.h"
#include "wav_file.h"

namespace {

// A note, then a gap of days (the slowest tempo, the longest delta), then another note.
smf_writer *song_with_a_gap_of_days()
{
    smf_writer *song = smf::list_new();
    const uint8_t slowest[6] = {0xFF, 0x51, 0x03, 0xFF, 0xFF, 0xFF};
    const uint8_t on[3] = {0x90, 60, 100}, off[3] = {0x80, 60, 0};
    smf::list_append(song, 0, slowest, 6);
    smf::list_append(song, 0, on, 3);
    smf::list_append(song, 48, off, 3);
    smf::list_append(song, SMF_MAX_DELTA, on, 3);
    return song;
}

// While it lives, no file of this process grows past bytes: a rendering whose stop or limit
// failed gets a failed write (EFBIG) instead of filling the disk.
struct capped_writes {
    rlimit before{};
    void (*before_signal)(int) = std::signal(SIGXFSZ, SIG_IGN);
    explicit capped_writes(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &before);
        rlimit cap = before;
        cap.rlim_cur = bytes < before.rlim_max ? bytes : before.rlim_max;
        setrlimit(RLIMIT_FSIZE, &cap);
    }
    ~capped_writes()
    {
        setrlimit(RLIMIT_FSIZE, &before);
        std::signal(SIGXFSZ, before_signal);
    }
};

// A limit of ten minutes keeps a rendering that missed its stop from filling the disk.
int render(smf_writer *song, const std::string &wav, smf_playback *request)
{
    smf_playback_init(request);
    request->quiet = 1;
    request->wav_path = wav.c_str();
    request->wav_limit = 600;
    return smf_play_with(song, request);
}

TEST(WavRender, AStopEndsTheRenderingOfAGapOfDays)
{
    capped_writes cap(512 << 20);  // 50 minutes of sound
    const std::string wav = temp_path("gap.wav");
    smf_writer *song = song_with_a_gap_of_days();
    smf_playback request;
    smf_playback_init(&request);
    std::thread stopper([&request] {
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        smf_playback_stop(&request);
    });
    EXPECT_EQ(SMF_PLAY_STOPPED, render(song, wav, &request));
    stopper.join();
    // A consistent file holding what was rendered up to the stop: seconds, not days.
    double rendered_ms = length_ms(wav);
    EXPECT_GT(rendered_ms, 50.0);
    EXPECT_LT(rendered_ms, 3600.0 * 1000);
    std::remove(wav.c_str());
    smf_close(song);
}

TEST(WavRender, AFailedWriteEndsTheRenderingWithTheSystemsWords)
{
    smf_writer *song = song_with_a_gap_of_days();
    smf_playback request;
    EXPECT_EQ(SMF_PLAY_DEVICE_LOST, render(song, "/dev/full", &request));
    EXPECT_NE(std::string::npos, std::string(request.device_detail).find("/dev/full: No space left on device"))
        << request.device_detail;
    smf_close(song);
}

TEST(WavRender, ASongLongerThanTheLimitStopsThere)
{
    capped_writes cap(64 << 20);  // a limit that failed would otherwise render days of sound
    const std::string wav = temp_path("limited.wav");
    smf_writer *song = song_with_a_gap_of_days();
    smf_playback request;
    smf_playback_init(&request);
    request.quiet = 1;
    request.wav_path = wav.c_str();
    request.wav_limit = 2.0;
    EXPECT_EQ(SMF_PLAY_DEVICE_LOST, smf_play_with(song, &request));
    EXPECT_NE(std::string::npos, std::string(request.device_detail).find("上限 2 秒")) << request.device_detail;
    EXPECT_NEAR(2000.0, length_ms(wav), 20.0);  // the limit, and the short tail after the silencing
    std::remove(wav.c_str());
    smf_close(song);
}

std::string contents(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// What a program hands device 0 may point anywhere: a WAV file over the soundfont (through a
// link) is refused before anything is written, and a FIFO as the soundfont is refused at once
// instead of leaving the synthesizer waiting for a writer.
TEST(WavRender, TheSoundfontIsNeitherOverwrittenNorWaitedFor)
{
    const std::string font = temp_path("font.sf2"), link = temp_path("font_link.wav"), fifo = temp_path("font.fifo"),
                      fifo_wav = temp_path("fifo_font.wav");
    {
        std::ofstream copy(font, std::ios::binary);
        copy << contents("/usr/share/sounds/sf2/TimGM6mb.sf2");
    }
    const std::string before = contents(font);
    ASSERT_FALSE(before.empty());
    ASSERT_EQ(0, symlink(font.c_str(), link.c_str()));
    ASSERT_EQ(0, mkfifo(fifo.c_str(), 0600));
    smf_writer *song = song_with_a_gap_of_days();
    const struct {
        const char *what, *soundfont, *wav;
        int why;
    } cases[] = {
        {"the WAV file is the soundfont", font.c_str(), link.c_str(), SMF_DEVICE_FILE_NOT_CREATED},
        {"the soundfont is a FIFO", fifo.c_str(), fifo_wav.c_str(), SMF_DEVICE_NO_SOUNDFONT},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        smf_playback request;
        smf_playback_init(&request);
        request.quiet = 1;
        request.soundfont = c.soundfont;
        request.wav_path = c.wav;
        EXPECT_EQ(SMF_PLAY_NO_DEVICE, smf_play_with(song, &request));
        EXPECT_EQ(c.why, request.open_failure) << request.device_detail;
    }
    EXPECT_TRUE(contents(font) == before) << "the soundfont was written over";
    smf_close(song);
    for (const std::string &path : {font, link, fifo})
        std::remove(path.c_str());
}

struct header_case {
    const char *what;
    uint64_t frames;
    int container;  // as libsndfile reads it
};

TEST(WavFile, PastTheRiffLimitTheFileIsRf64)
{
    const header_case cases[] = {
        {"just under 4 GiB: RIFF", (0xFFFFFFFFull - 72) / 4, SF_FORMAT_WAV},
        {"just over: RF64", (0xFFFFFFFFull - 72) / 4 + 1, SF_FORMAT_RF64},
        {"seven hours", 7ull * 3600 * 44100, SF_FORMAT_RF64},
    };
    for (const header_case &c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = temp_path("big.wav");
        smf::wav_file wav;
        ASSERT_TRUE(smf::wav_begin(&wav, path.c_str(), 44100));
        // The last frame written where a sound of that length ends; the rest is a hole.
        const int16_t last[2] = {1, -1};
        ASSERT_EQ(0, fseeko(wav.file, smf::wav_header_size + static_cast<off_t>((c.frames - 1) * 4), SEEK_SET));
        wav.frames = c.frames - 1;
        ASSERT_TRUE(smf::wav_append(&wav, last, 1));
        ASSERT_TRUE(smf::wav_finish(&wav));
        SF_INFO info = {};
        SNDFILE *read = sf_open(path.c_str(), SFM_READ, &info);
        ASSERT_NE(nullptr, read) << sf_strerror(nullptr);
        EXPECT_EQ(c.frames, static_cast<uint64_t>(info.frames));
        EXPECT_EQ(c.container, info.format & SF_FORMAT_TYPEMASK);
        EXPECT_EQ(SF_FORMAT_PCM_16, info.format & SF_FORMAT_SUBMASK);
        EXPECT_EQ(2, info.channels);
        EXPECT_EQ(44100, info.samplerate);
        sf_close(read);
        std::remove(path.c_str());
    }
}

}  // namespace
