// The playback call for programs: how playback ended, a stop from another thread, quiet runs.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "song_builder.h"

namespace {

// One row of the ending table: arrange scripts the platform and builds the song before the call,
// and expected is the code scripted_play_with must return for that setup.
struct ending_case {
    const char *name;
    std::function<void(scripted_platform &, song &)> arrange;
    int expected;
};

TEST(PlaybackCall, ReportsHowPlaybackEnded)
{
    const ending_case cases[] = {
        {"end of track", [](scripted_platform &, song &s) { s.note(0, 60, 480).end(); },
         SMF_PLAY_END_OF_TRACK},
        {"end of list without end of track", [](scripted_platform &, song &s) { s.note(0, 60, 480); },
         SMF_PLAY_END_OF_TRACK},
        {"device does not open",
         [](scripted_platform &p, song &s) { p.open_failure = smf::OPEN_NO_SUCH_DEVICE; s.note(0, 60, 480).end(); },
         SMF_PLAY_NO_DEVICE},
        {"device lost",
         [](scripted_platform &p, song &s) { p.device_lost_after_messages = 1; s.note(0, 60, 480).end(); },
         SMF_PLAY_DEVICE_LOST},
        {"system exclusive not prepared",
         [](scripted_platform &p, song &s) {
             // Preparing the system exclusive message then fails, so sending it cannot go through.
             p.prepare_result = smf::DEVICE_NO_MEMORY;
             s.add_extra(0, 0xF0, 4, 0x7E, {0x7F, 0x09, 0xF7}).end();
         },
         SMF_PLAY_SYSEX_ERROR},
        {"unsupported status", [](scripted_platform &, song &s) { s.add(0, 0xF8).end(); },
         SMF_PLAY_SYSEX_ERROR},
        {"interrupt", [](scripted_platform &p, song &s) { p.stop_after_messages = 1; s.note(0, 60, 480).end(); },
         SMF_PLAY_STOPPED},
    };
    // Each case starts from a fresh scripted platform, so a failure setting from one row does not
    // carry into the next.
    for (const ending_case &c : cases) {
        SCOPED_TRACE(c.name);
        scripted_platform &p = scripted_reset();
        song s;
        c.arrange(p, s);
        smf_playback request;
        smf_playback_init(&request);
        request.quiet = 1;
        EXPECT_EQ(scripted_play_with(&s.writer, &request), c.expected);
        // Whatever the ending, every period the call began must be ended and the device closed
        // again.
        EXPECT_EQ(p.period_depth, 0);
        EXPECT_FALSE(p.device_open);
    }
}

TEST(PlaybackCall, NullSongOrRequestTouchesNothing)
{
    scripted_platform &p = scripted_reset();
    song s;
    s.note(0, 60, 480).end();
    smf_playback request;
    smf_playback_init(&request);
    // Capturing stdout shows that none of the three null calls prints anything, including
    // smf_play, which gets no request and so no quiet flag.
    testing::internal::CaptureStdout();
    EXPECT_EQ(scripted_play_with(nullptr, &request), SMF_PLAY_NO_SONG);
    EXPECT_EQ(scripted_play_with(&s.writer, nullptr), SMF_PLAY_NO_SONG);
    smf_play(nullptr, 0.0, 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    // An empty call log means no null input reached the device or the clock.
    EXPECT_TRUE(p.calls.empty());
}

// A note held for ten seconds; another thread stops playback two seconds in.
TEST(PlaybackCall, StopFromAnotherThreadSilencesTheDeviceWithinATenthOfASecond)
{
    // The clock starts at 1000 ms, so the times below add that start, written in microseconds.
    scripted_platform &p = scripted_reset(1000);
    song s;
    s.note(0, 60, 9600).end();
    smf_playback request;
    smf_playback_init(&request);
    request.quiet = 1;
    // The stop is due at 3,000,000 us: the 1,000,000 us start plus two seconds of playback.
    p.program_stop_at_us = 1000000 + 2000000;
    p.program_stop = [&request] { smf_playback_stop(&request); };

    EXPECT_EQ(scripted_play_with(&s.writer, &request), SMF_PLAY_STOPPED);
    ASSERT_EQ(p.messages.size(), 1u);  // the note-on; its note-off is never due
    uint64_t reset_at = 0;
    for (const scripted_call &c : p.calls)
        if (c.name == "reset") reset_at = c.at_us;  // the last reset: the silencing one
    // The silencing reset must come no earlier than the stop and at most 100,000 us after it, in
    // the window from 3,000,000 to 3,100,000 us.
    EXPECT_GE(reset_at, p.program_stop_at_us);
    EXPECT_LE(reset_at, p.program_stop_at_us + 100000);
    // Only the close may follow the last reset.
    EXPECT_EQ(p.call_names().substr(p.call_names().rfind("reset")), "reset close");
}

TEST(PlaybackCall, StopRequestedBeforePlaybackPlaysNothing)
{
    scripted_platform &p = scripted_reset();
    song s;
    s.note(0, 60, 480).end();
    smf_playback request;
    smf_playback_init(&request);
    request.quiet = 1;
    // The stop is recorded in the request before playback begins, so the call returns at once
    // without opening the device or sending anything.
    smf_playback_stop(&request);
    EXPECT_EQ(scripted_play_with(&s.writer, &request), SMF_PLAY_STOPPED);
    EXPECT_TRUE(p.messages.empty());
    EXPECT_FALSE(p.device_open);
}

TEST(PlaybackCall, QuietPrintsNothingAndOtherwiseItPrintsWhatSmfPlayPrints)
{
    scripted_reset();
    song s = demo_song();
    // The output of play on the same song is what the request call must print when quiet is left
    // off.
    std::string expected = play(s);

    scripted_reset();
    smf_playback request;
    smf_playback_init(&request);
    testing::internal::CaptureStdout();
    EXPECT_EQ(scripted_play_with(&s.writer, &request), SMF_PLAY_END_OF_TRACK);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), expected);

    scripted_platform &p = scripted_reset();
    p.open_failure = smf::OPEN_NO_SUCH_DEVICE;
    // The request is reused with quiet set, so even the message for a device that fails to open
    // must not be printed.
    request.quiet = 1;
    testing::internal::CaptureStdout();
    EXPECT_EQ(scripted_play_with(&s.writer, &request), SMF_PLAY_NO_DEVICE);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

// A program that shows the position itself gets every other text as before.
TEST(PlaybackCall, HiddenPositionLeavesOnlyTheDisplayOut)
{
    scripted_reset();
    song s = demo_song();
    smf_playback request;
    smf_playback_init(&request);
    // Only the position display is left out; the starting and ending lines are still printed.
    request.hide_position = 1;
    testing::internal::CaptureStdout();
    EXPECT_EQ(scripted_play_with(&s.writer, &request), SMF_PLAY_END_OF_TRACK);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "再生を開始します\n\n再生を終了します\n");
}

}  // namespace
