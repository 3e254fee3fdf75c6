// A song rendered by device 0 in each format the extension names, through the public calls, and
// read back with libsndfile: the format, the rate (48 kHz for Opus), two channels, the length of
// the song and its tail, and sound in it; device 0's gain, 0 and 1, heard in the sound.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include <sndfile.h>

#include "size_cap.h"
#include "smf_player.h"
#include "smf_writer.h"
#include "temp_files.h"

namespace {

const char *const soundfont = "/usr/share/sounds/sf2/TimGM6mb.sf2";

struct read_back {
    SF_INFO info{};
    double peak = 0;
};

read_back read_sound(const std::string &path)
{
    read_back got;
    SNDFILE *file = sf_open(path.c_str(), SFM_READ, &got.info);
    EXPECT_NE(file, nullptr) << path << ": " << sf_strerror(nullptr);
    if (!file)
        return got;
    std::vector<float> samples(4096 * 2);
    for (sf_count_t n; (n = sf_readf_float(file, samples.data(), 4096)) > 0;)
        for (sf_count_t i = 0; i < n * 2; ++i)
            got.peak = std::max(got.peak, static_cast<double>(std::fabs(samples[i])));
    sf_close(file);
    return got;
}

TEST(RenderFormats, EachExtensionRoundTrips)
{
    size_cap cap(64 << 20);
    const struct {
        const char *extension;
        int format;       // SMF_RENDER_*
        int major;        // libsndfile's
        int rate;
        double gain;
    } cases[] = {
        {".wav", SMF_RENDER_WAV, SF_FORMAT_WAV, 44100, -1},
        {".FLAC", SMF_RENDER_FLAC, SF_FORMAT_FLAC, 44100, -1},
        {".ogg", SMF_RENDER_VORBIS, SF_FORMAT_OGG, 44100, -1},
        {".opus", SMF_RENDER_OPUS, SF_FORMAT_OGG, 48000, -1},
        {".flac", SMF_RENDER_FLAC, SF_FORMAT_FLAC, 44100, 0},
        {".flac", SMF_RENDER_FLAC, SF_FORMAT_FLAC, 44100, 1},
    };
    const std::string song_path = temp_path("render.mid");
    smf_writer *writer = smf_open(song_path.c_str());
    ASSERT_NE(writer, nullptr);
    smf_note(writer, 60, 960);  // 1 s
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.extension) + " at gain " + std::to_string(c.gain));
        const std::string path = temp_path(std::string("render") + c.extension);
        EXPECT_EQ(smf_render_format(path.c_str()), c.format);
        smf_playback request;
        smf_playback_init(&request);
        request.quiet = 1;
        request.soundfont = soundfont;
        smf_practice practice;
        smf_practice_init(&practice);
        practice.render_path = path.c_str();
        practice.gain = c.gain;
        smf_player *player = smf_player_start_with(writer, &request, &practice);
        ASSERT_NE(player, nullptr);
        EXPECT_EQ(smf_player_wait(player), SMF_PLAY_END_OF_TRACK) << request.device_detail;
        smf_player_free(player);
        read_back got = read_sound(path);
        EXPECT_EQ(got.info.format & SF_FORMAT_TYPEMASK, c.major);
        EXPECT_EQ(got.info.samplerate, c.rate);
        EXPECT_EQ(got.info.channels, 2);
        // The second of the note, then its release: less than the 5 s tail limit after it.
        double seconds = static_cast<double>(got.info.frames) / c.rate;
        EXPECT_GT(seconds, 1.0);
        EXPECT_LT(seconds, 6.1);
        // FluidSynth's own gain is 0.2: the note peaks near 0.04 there, five times as high at 1.
        if (c.gain == 0)
            EXPECT_LT(got.peak, 0.001);
        else if (c.gain == 1)
            EXPECT_GT(got.peak, 0.15);
        else
            EXPECT_GT(got.peak, 0.02);
        std::remove(path.c_str());
    }
    smf_close(writer);
    std::remove(song_path.c_str());
}

TEST(RenderFormats, UnknownExtensionsAreNamedSo)
{
    for (const char *path : {"song.mp3", "song", "dir.flac/song", "song.wav.txt", ""})
        EXPECT_EQ(smf_render_format(path), SMF_RENDER_UNKNOWN) << path;
    EXPECT_EQ(smf_render_format(nullptr), SMF_RENDER_UNKNOWN);
    smf_practice practice;
    smf_practice_init(&practice);
    practice.render_path = "song.mp3";
    smf_playback request;
    smf_playback_init(&request);
    smf_writer writer{};
    EXPECT_EQ(smf_player_start_with(&writer, &request, &practice), nullptr);
}

}  // namespace
