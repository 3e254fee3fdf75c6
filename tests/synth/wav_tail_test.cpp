// The end of a rendering into a WAV file: the tail after the last message goes on until every
// voice has ended, not only until the output has been quiet for a moment.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include <fluidsynth.h>
#include <sndfile.h>

#include "devices.h"
#include "fast_render.h"
#include "size_cap.h"
#include "temp_files.h"

namespace {

const char *const soundfont = "/usr/share/sounds/sf2/TimGM6mb.sf2";

// A string ensemble held for 0.5 s, then let go: its release lasts seconds. At a whisper the
// output stays below the silence level the whole time, so only the voices tell that it sounds.
TEST(WavTail, GoesOnUntilEveryVoiceHasEnded)
{
    size_cap cap(64 << 20);
    for (int level = FLUID_PANIC; level < LAST_LOG_LEVEL; ++level)
        fluid_set_log_function(level, nullptr, nullptr);
    const struct {
        const char *name;
        uint8_t volume, velocity;
    } cases[] = {{"at a whisper", 4, 20}, {"aloud", 100, 100}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        fluid_settings_t *settings = new_fluid_settings();
        fluid_synth_t *synth = new_fluid_synth(settings);
        ASSERT_NE(fluid_synth_sfload(synth, soundfont, 1), FLUID_FAILED) << soundfont;
        const std::string path = temp_path("tail.wav");
        std::string error;
        smf::fast_render *render = smf::fast_render_start(synth, 44100, path.c_str(), smf::RENDER_WAV, false, 0, 600, &error);
        ASSERT_NE(render, nullptr) << error;
        const uint8_t strings[2] = {0xC0, 48}, volume[3] = {0xB0, 7, c.volume};
        const uint8_t on[3] = {0x90, 60, c.velocity}, off[3] = {0x80, 60, 0};
        EXPECT_TRUE(smf::fast_render_send(render, strings, sizeof strings));
        EXPECT_TRUE(smf::fast_render_send(render, volume, sizeof volume));
        EXPECT_TRUE(smf::fast_render_send(render, on, sizeof on));
        smf::fast_render_clock(render)->sleep_ms(500, nullptr);
        EXPECT_TRUE(smf::fast_render_send(render, off, sizeof off));
        EXPECT_GT(fluid_synth_get_active_voice_count(synth), 0);
        EXPECT_TRUE(smf::fast_render_stop(render));
        EXPECT_EQ(fluid_synth_get_active_voice_count(synth), 0) << "the tail ended while voices still sounded";
        std::remove(path.c_str());
        delete_fluid_synth(synth);
        delete_fluid_settings(settings);
    }
}

}  // namespace
