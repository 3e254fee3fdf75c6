// The demo melody by ear: played live by the real player on device 0 into a WAV file, and the
// test.mid the demo program writes, rendered by synthesizers of other people's making. Both must
// sound as C D E C D E, the live one on time.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "demo_song.h"
#include "listening.h"
#include "smf_player.h"
#include "smf_writer.h"
#include "live_wav.h"
#include "temp_files.h"

namespace {

const std::vector<int> demo_pitches = {60, 62, 64, 60, 62, 64};
// When each note starts, counted from the first; the notes between are restarts of the same
// sound and add no onset of their own.
const double demo_onsets_ms[] = {0, 500, 1000, 3000, 3500, 4000};
constexpr int32_t lead_in_ticks = 144;  // 150 ms at the default tempo of 120 quarter notes a minute
constexpr double lead_in_ms = 150;

double nearest(const std::vector<double> &onsets, double wanted)
{
    double best = onsets.front();
    for (double onset : onsets)
        if (std::fabs(onset - wanted) < std::fabs(best - wanted))
            best = onset;
    return best;
}

struct live_hearing {
    std::vector<int> pitches;
    std::vector<double> errors_ms;  // each onset against its due time
    int heard_notes = 0;
};

// Plays the demo live on device 0 into a WAV file and listens to it.
live_hearing hear_demo_played_live()
{
    live_hearing result;
    const std::string wav = temp_path("demo_live.wav");
    const std::string song = temp_path("demo_live.mid");
    smf_writer *writer = smf_open(song.c_str());
    if (!writer) return result;
    // A silent lead-in, so that the analysers have settled before the first note.
    smf_advance(writer, lead_in_ticks);
    compose_demo_song(writer);
    play_live_wav(writer, wav.c_str());
    smf_close(writer);

    result.pitches = heard_pitches(wav);
    // The file starts as the device opens and the player starts its clock right after, so the
    // first note is due lead_in_ms into the file (within the clock's 1 ms truncation) and each
    // later one demo_onsets_ms after it. aubioonset reports onsets a few ms late (its 256-frame
    // hop): errors are measured against the schedule, not against the first onset heard, whose
    // own hop lateness differs from the others' by up to a hop.
    std::vector<double> onsets = heard_onsets_ms(wav);
    if (!onsets.empty()) {
        double first_heard = nearest(onsets, lead_in_ms);
        for (double onset : onsets)
            result.heard_notes += onset > lead_in_ms / 2;  // earlier ones are the analyser's start-up
        for (double due : demo_onsets_ms) {
            double heard = nearest(onsets, lead_in_ms + due);
            double error = heard - lead_in_ms - due;
            std::printf("onset due %4.0f ms after the first note: heard %+6.2f ms from due, %+6.2f ms from the "
                        "first heard\n", due, error, heard - first_heard - due);
            result.errors_ms.push_back(error);
        }
    }
    std::remove(wav.c_str());
    std::remove(song.c_str());
    return result;
}

bool within_bounds(const live_hearing &h)
{
    for (double error : h.errors_ms)
        if (error < -5.0 || error > 15.0) return false;
    return !h.errors_ms.empty();
}

TEST(DemoByEar, PlayedLiveOnDevice0ItsNotesComeInOrderAndOnTime)
{
    live_hearing h = hear_demo_played_live();
    // Rendering runs in real time beside whatever else the machine does: a single onset past
    // the bound under load gets one more hearing; a player that is really off misses both.
    if (!within_bounds(h)) {
        std::printf("an onset was out of bounds; listening once more\n");
        h = hear_demo_played_live();
    }
    EXPECT_EQ(demo_pitches, h.pitches);
    ASSERT_EQ(std::size(demo_onsets_ms), h.errors_ms.size()) << "no onset heard";
    for (size_t i = 0; i < h.errors_ms.size(); ++i) {
        EXPECT_GE(h.errors_ms[i], -5.0) << "onset due at " << demo_onsets_ms[i] << " ms";
        EXPECT_LE(h.errors_ms[i], 15.0) << "onset due at " << demo_onsets_ms[i] << " ms";
    }
    EXPECT_EQ(std::size(demo_onsets_ms), static_cast<size_t>(h.heard_notes)) << "extra or missing onsets";
}

// The demo program itself, run once in a folder of its own with every sound output out of its
// reach: PulseAudio pointed at a server that does not exist, ALSA given an empty configuration.
class DemoProgram : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        folder = temp_path("demo_run");
        std::string empty_alsa_config = folder + "/empty-alsa.conf";
        console = command_output("mkdir -p '" + folder + "' && cd '" + folder + "' && : > empty-alsa.conf && " +
                                 "PULSE_SERVER=unix:/nonexistent ALSA_CONFIG_PATH='" + empty_alsa_config +
                                 "' '" SMF_DEMO_PATH "' 2>'" + folder + "/err.txt'");
        error = command_output("cat '" + folder + "/err.txt'");
    }
    static void TearDownTestSuite() { command_output("rm -rf '" + folder + "'"); }

    static std::string folder;
    static std::string console;
    static std::string error;
};

std::string DemoProgram::folder;
std::string DemoProgram::console;
std::string DemoProgram::error;

// Its own texts and nothing else on standard output; on standard error why, and what to do.
TEST_F(DemoProgram, WithoutSoundOutputSaysTheDeviceDidNotOpenAndWhy)
{
    EXPECT_EQ("再生を開始します\nデバイスのオープンに失敗しました\n", console);
    EXPECT_EQ("音声出力が見つかりません。smfplay --wav 出力.wav test.mid で曲をWAVファイルに書き出せます。\n", error);
}

struct renderer {
    const char *name;
    const char *command;  // renders test.mid into out.wav in the current folder
};

const renderer renderers[] = {
    {"fluidsynth", "fluidsynth -ni -F out.wav -r 44100 /usr/share/sounds/sf2/TimGM6mb.sf2 test.mid"},
    {"timidity", "timidity -c /etc/timidity/timgm6mb.cfg --preserve-silence -Ow -o out.wav test.mid"},
};

TEST_F(DemoProgram, ItsTestMidRenderedByOtherSynthesizersIsTheSameMelody)
{
    for (const renderer &r : renderers) {
        SCOPED_TRACE(r.name);
        command_output("cd '" + folder + "' && rm -f out.wav && " + r.command + " >/dev/null 2>&1");
        EXPECT_EQ(demo_pitches, heard_pitches(folder + "/out.wav"));
    }
}

}  // namespace
