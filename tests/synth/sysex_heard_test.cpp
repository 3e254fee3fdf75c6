// A GM System On composed with smf_sysex, played by the player on device 0 into a WAV file (as
// fast as it renders, through the public request): the
// reset it makes is heard (sox), so the message reached FluidSynth whole and in the form it
// takes effect in.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "listening.h"
#include "smf_player.h"
#include "smf_writer.h"
#include "temp_files.h"

namespace {

// The volume controller at 0 silences channel 0; a GM System On brings it back to 100. Then a
// note sounds for 600 ms. Returns the note's RMS level 50 to 350 ms after it starts, or -1.
double note_level(bool gm_system_on)
{
    const std::string wav = temp_path("sysex_heard.wav");
    const std::string song = temp_path("sysex_heard.mid");
    smf_writer *writer = smf_open(song.c_str());
    if (!writer) return -1;
    smf_message3(writer, 0xB0, 0, 7, 0);
    smf_advance(writer, 96);  // 100 ms at the default tempo
    const uint8_t gm_on[6] = {0xF0, 0x7E, 0x7F, 0x09, 0x01, 0xF7};
    if (gm_system_on) {
        EXPECT_EQ(SMF_SYSEX_OK, smf_sysex(writer, gm_on, 6));
    }
    smf_advance(writer, 96);
    smf_note(writer, 60, 576);  // from 200 ms to 800 ms
    smf_playback playback;
    smf_playback_init(&playback);
    playback.quiet = 1;
    playback.wav_path = wav.c_str();
    EXPECT_EQ(SMF_PLAY_END_OF_TRACK, smf_play_with(writer, &playback));
    smf_close(writer);
    double level = rms_between(wav, 250, 550);
    std::remove(wav.c_str());
    std::remove(song.c_str());
    return level;
}

TEST(SysexHeard, GmSystemOnRestoresTheVolume)
{
    double silenced = note_level(false);
    double restored = note_level(true);
    std::printf("note after volume 0: RMS %.6f; after volume 0 and a GM System On: RMS %.6f\n", silenced, restored);
    ASSERT_GE(silenced, 0.0) << "device 0 did not render";
    EXPECT_LT(silenced, 0.0005);
    EXPECT_GT(restored, 0.003);
}

}  // namespace
