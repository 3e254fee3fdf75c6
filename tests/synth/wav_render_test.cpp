// Rendering device 0 into a WAV file as fast as it goes: a stop ends it during the longest gap,
// within milliseconds of sound, a failed write ends it at once with the system's words, a song
// longer than the limit stops at the limit, and a file past the RIFF limit of 4 GiB is written as
// RF64 with the sizes it holds (checked on a sparse file by libsndfile, which reads the header
// alone where sox reads the whole file, and byte by byte).
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>

#include <fstream>
#include <iterator>

#include <sys/resource.h>
#include <sys/stat.h>

#include <sndfile.h>

#include "list_builder.h"
#include "listening.h"
#include "size_cap.h"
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

// Note 60 for 50 ms, then nothing until the end at end_ticks (a tick is 1.0417 ms).
smf_writer *a_note_then_silence_until(int32_t end_ticks)
{
    smf_writer *song = smf::list_new();
    const uint8_t on[3] = {0x90, 60, 100}, off[3] = {0x80, 60, 0}, end[3] = {0xFF, 0x2F, 0x00};
    smf::list_append(song, 0, on, 3);
    smf::list_append(song, 48, off, 3);
    smf::list_append(song, end_ticks - 48, end, 3);
    return song;
}

int64_t frames_of(const std::string &wav)
{
    SF_INFO info = {};
    SNDFILE *read = sf_open(wav.c_str(), SFM_READ, &info);
    if (!read)
        return -1;
    sf_close(read);
    return info.frames;
}

void stop_at_one_second(void *context, double position)
{
    if (position >= 1.0)
        smf_playback_stop(static_cast<smf_playback *>(context));
}

// A stop asked for at 1.0 s of sound (from the progress call, on the rendering's own clock, in
// the middle of a minute of silence) ends the rendering there: the file is as long as that of a
// song that ends at 1.0 s, give or take a few milliseconds, not a wait of sound longer.
TEST(WavRender, AStopIsSeenWithinMillisecondsOfSound)
{
    size_cap cap(64 << 20);
    const std::string stopped = temp_path("stopped.wav"), ended = temp_path("ended.wav");
    smf_writer *minute = a_note_then_silence_until(57600);
    smf_playback request;
    smf_playback_init(&request);
    request.quiet = 1;
    request.wav_path = stopped.c_str();
    request.wav_limit = 600;
    request.progress = stop_at_one_second;
    request.progress_context = &request;
    EXPECT_EQ(smf_play_with(minute, &request), SMF_PLAY_STOPPED);

    smf_writer *one_second = a_note_then_silence_until(960);
    EXPECT_EQ(render(one_second, ended, &request), SMF_PLAY_END_OF_TRACK);
    const int64_t stopped_frames = frames_of(stopped), ended_frames = frames_of(ended);
    ASSERT_GT(ended_frames, 44100);
    EXPECT_NEAR(static_cast<double>(stopped_frames), static_cast<double>(ended_frames), 44.1 * 5)
        << "stopped: " << stopped_frames << " frames, ended at 1.0 s: " << ended_frames;
    std::remove(stopped.c_str());
    std::remove(ended.c_str());
    smf_close(minute);
    smf_close(one_second);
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

uint64_t little_endian(const uint8_t *at, int bytes)
{
    uint64_t value = 0;
    for (int i = bytes - 1; i >= 0; --i)
        value = value << 8 | at[i];
    return value;
}

// The sizes the header gives, against the file's own size: libsndfile takes the RF64 form's
// sizes from elsewhere, so they are read here byte by byte.
void expect_sizes_of_the_file(const std::string &path, bool rf64, uint64_t frames)
{
    uint8_t header[80];
    std::FILE *file = std::fopen(path.c_str(), "rb");
    ASSERT_NE(file, nullptr);
    ASSERT_EQ(std::fread(header, 1, sizeof header, file), sizeof header);
    std::fclose(file);
    const uint64_t size = std::filesystem::file_size(path);
    const uint64_t data_size = size - smf::wav_header_size;
    EXPECT_EQ(data_size, frames * 4);
    EXPECT_EQ(std::string(reinterpret_cast<char *>(header), 4), rf64 ? "RF64" : "RIFF");
    EXPECT_EQ(std::string(reinterpret_cast<char *>(header + 12), 4), rf64 ? "ds64" : "JUNK");
    EXPECT_EQ(std::string(reinterpret_cast<char *>(header + 72), 4), "data");
    if (rf64) {
        // The 32-bit sizes say "see ds64"; there the RIFF size, the data's size, the frames.
        EXPECT_EQ(little_endian(header + 4, 4), 0xFFFFFFFFu);
        EXPECT_EQ(little_endian(header + 76, 4), 0xFFFFFFFFu);
        EXPECT_EQ(little_endian(header + 20, 8), size - 8) << "the RIFF size in ds64";
        EXPECT_EQ(little_endian(header + 28, 8), data_size) << "the data size in ds64";
        EXPECT_EQ(little_endian(header + 36, 8), frames) << "the sample count in ds64";
    } else {
        EXPECT_EQ(little_endian(header + 4, 4), size - 8) << "the RIFF size";
        EXPECT_EQ(little_endian(header + 76, 4), data_size) << "the data size";
    }
}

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
        expect_sizes_of_the_file(path, c.container == SF_FORMAT_RF64, c.frames);
        std::remove(path.c_str());
    }
}

}  // namespace
