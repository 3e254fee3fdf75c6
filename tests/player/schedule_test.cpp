// The schedule: due times, lateness, sleeping and polling, wrap, the position display.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "session.h"
#include "song_builder.h"

namespace {

constexpr uint64_t start_ms = 1000000;
constexpr uint64_t start_us = start_ms * 1000;

std::vector<std::vector<uint8_t>> bytes_of(const scripted_platform &p)
{
    std::vector<std::vector<uint8_t>> out;
    for (const scripted_message &m : p.messages) out.push_back(m.bytes);
    return out;
}

TEST(Schedule, DemoSongIsPlayedOnItsDueTimes)
{
    scripted_platform &p = scripted_reset(start_ms);
    song s = demo_song();
    std::string out = play(s);

    // Every note on its due millisecond; the first note is sent too.
    EXPECT_EQ(p.message_ms(start_us),
              (std::vector<int64_t>{0, 500, 500, 1000, 1000, 3000, 3000, 3500, 3500, 4000, 4000, 6000}));
    std::vector<std::vector<uint8_t>> expected;
    for (uint8_t key : {60, 62, 64, 60, 62, 64}) {
        expected.push_back({0x90, key, 127});
        expected.push_back({0x80, key, 127});
    }
    EXPECT_EQ(bytes_of(p), expected);
    // The end of track is due at 6000 too: the notes are released (not cut) right after it.
    ASSERT_GE(p.calls.size(), 2u);
    EXPECT_EQ(p.call_names(), "open reset release close");
    EXPECT_EQ((p.calls[p.calls.size() - 2].at_us - start_us) / 1000, 6000u);
    EXPECT_EQ(p.period_depth, 0);
    // Sleeps of the gap less 2 ms, none for gaps of 0.
    std::vector<uint32_t> sleeps;
    for (const scripted_call &c : p.calls)
        if (c.name == "sleep") sleeps.push_back(c.argument);
    EXPECT_EQ(sleeps, (std::vector<uint32_t>{498, 498, 1998, 498, 498, 1998}));

    std::string shown = out.substr(out.find('\n') + 1);
    EXPECT_EQ(out.rfind("再生を開始します\n", 0), 0u);
    EXPECT_NE(out.find(std::string(backspaces()) + "0:00:06\n再生を終了します\n"), std::string::npos);
}

TEST(Schedule, SlowDeviceResetDoesNotDropTheFirstNote)
{
    scripted_platform &p = scripted_reset(start_ms);
    p.reset_cost_us = 3000;  // the first event is then taken up 3 ms late
    song s;
    s.note(0, 60, 480).end();
    play(s);
    ASSERT_EQ(p.messages.size(), 2u);
    EXPECT_EQ(p.messages[0].bytes, (std::vector<uint8_t>{0x90, 60, 127}));
    EXPECT_EQ(p.message_ms(start_us), (std::vector<int64_t>{3, 500}));
}

TEST(Schedule, FractionalGapsDoNotDrift)
{
    scripted_platform &p = scripted_reset(start_ms);
    song s;  // triplet eighths at 120 a minute: 160 ticks, 166.67 ms
    for (int i = 0; i < 1000; ++i) s.add(i == 0 ? 0 : 160, 0x90, 60, 100);
    play(s);
    ASSERT_EQ(p.messages.size(), 1000u);
    for (int i = 0; i < 1000; ++i) {
        int64_t exact_floor = static_cast<int64_t>(i) * 500 / 3;  // floor(i x 166.666...)
        ASSERT_EQ(p.message_ms(start_us)[i], exact_floor) << "note " << i;
    }
}

TEST(Schedule, LatenessIsTakenOutOfTheNextSleep)
{
    scripted_platform &p = scripted_reset(start_ms);
    for (size_t i = 0; i < 4; ++i) p.stall_after_message_us[i] = 5000;  // each send takes 5 ms
    song s;
    s.add(0, 0x90, 60, 1).add(480, 0x90, 61, 1).add(480, 0x90, 62, 1).add(480, 0x90, 63, 1);
    play(s);
    EXPECT_EQ(p.message_ms(start_us), (std::vector<int64_t>{0, 500, 1000, 1500}));
    std::vector<uint32_t> sleeps;
    for (const scripted_call &c : p.calls)
        if (c.name == "sleep") sleeps.push_back(c.argument);
    EXPECT_EQ(sleeps, (std::vector<uint32_t>{493, 493, 493}));
}

TEST(Schedule, AStallOfASecondOrMoreIsNotSubtracted)
{
    scripted_platform &p = scripted_reset(start_ms);
    p.stall_after_message_us[0] = 1500000;
    song s;
    s.add(0, 0x90, 60, 1).add(480, 0x90, 61, 1).add(480, 0x90, 62, 1);
    play(s);
    std::vector<uint32_t> sleeps;
    for (const scripted_call &c : p.calls)
        if (c.name == "sleep") sleeps.push_back(c.argument);
    // The whole gap less 2 ms is slept after the stall; the event goes out late by about the stall.
    ASSERT_GE(sleeps.size(), 1u);
    EXPECT_EQ(sleeps[0], 498u);
    std::vector<int64_t> at = p.message_ms(start_us);
    EXPECT_EQ(at[0], 0);
    EXPECT_GE(at[1], 1500 + 498);
    EXPECT_LE(at[1], 1500 + 500);
}

TEST(Schedule, LatenessUnderASecondIsMadeUpAndAStallOfASecondIsNot)
{
    struct stall_case {
        uint64_t stall_ms;  // after the first note
        uint32_t sleep_ms;  // the sleep before the second note, due at 2000
        int64_t sent_ms;
    };
    const stall_case cases[] = {
        {300, 1698, 2000},
        {999, 999, 2000},
        {1000, 1998, 2998},
    };
    for (const stall_case &c : cases) {
        SCOPED_TRACE(c.stall_ms);
        scripted_platform &p = scripted_reset(start_ms);
        p.stall_after_message_us[0] = c.stall_ms * 1000;
        song s;
        s.add(0, 0x90, 60, 1).add(1920, 0x90, 61, 1);
        play(s);
        std::vector<uint32_t> sleeps;
        for (const scripted_call &call : p.calls)
            if (call.name == "sleep") sleeps.push_back(call.argument);
        EXPECT_EQ(sleeps, (std::vector<uint32_t>{c.sleep_ms}));
        EXPECT_EQ(p.message_ms(start_us), (std::vector<int64_t>{0, c.sent_ms}));
    }
}

TEST(Schedule, GapsOfTwoMillisecondsOrLessArePolledNotSlept)
{
    scripted_platform &p = scripted_reset(start_ms);
    song s;  // at 480000 microseconds per quarter note one tick is one millisecond
    s.tempo(0, 480000).add(1, 0x90, 60, 1).add(2, 0x90, 61, 1).add(3, 0x90, 62, 1).add(0, 0x90, 63, 1);
    play(s);
    std::vector<uint32_t> sleeps;
    for (const scripted_call &c : p.calls)
        if (c.name == "sleep") sleeps.push_back(c.argument);
    EXPECT_EQ(sleeps, (std::vector<uint32_t>{1}));
    EXPECT_EQ(p.message_ms(start_us), (std::vector<int64_t>{1, 3, 6, 6}));
}

TEST(Schedule, EventsDueAcrossTheClockWrapAreNotSentEarly)
{
    // First the clock wraps in the middle of a sleep (during the first whole note), then just
    // before the second note is due: the 498 ms sleep ends at 2^32 - 1, the note is due at 1,
    // and the polling that follows must carry on across the wrap.
    for (uint64_t near_wrap_ms : {(1ull << 32) - 1200, (1ull << 32) - 499}) {
        SCOPED_TRACE(near_wrap_ms);
        scripted_platform &p = scripted_reset(near_wrap_ms);
        song s = demo_song();
        play(s);
        EXPECT_EQ(p.message_ms(near_wrap_ms * 1000),
                  (std::vector<int64_t>{0, 500, 500, 1000, 1000, 3000, 3000, 3500, 3500, 4000, 4000, 6000}));
    }
}

TEST(Schedule, GapOfWeeksIsWaitedOutNotCutShort)
{
    scripted_platform &p = scripted_reset(start_ms);
    song s;  // the longest delta at the slowest tempo: over a hundred days
    s.tempo(0, 0xFFFFFF).add(0x0FFFFFFF, 0x90, 60, 1).add(1, 0x80, 60, 1);
    play(s);
    const int64_t due_ms = int64_t{0x0FFFFFFF} * 0xFFFFFF / 480000;
    ASSERT_EQ(p.messages.size(), 2u);
    EXPECT_EQ(p.message_ms(start_us)[0], due_ms);
    EXPECT_GT(p.count("sleep"), 2);  // in pieces that each fit a 32-bit argument
}

TEST(Schedule, NegativeDeltaInAHandBuiltListCountsAsNone)
{
    scripted_platform &p = scripted_reset(start_ms);
    song s;
    s.add(480, 0x90, 60, 1).add(-0x7FFFFFFF, 0x90, 61, 1).add(480, 0x90, 62, 1);
    play(s);
    EXPECT_EQ(p.message_ms(start_us), (std::vector<int64_t>{500, 500, 1000}));
}

TEST(Schedule, EmptyListShowsZeroOnceAndUsesTheDevice)
{
    scripted_platform &p = scripted_reset(start_ms);
    song s;
    std::string out = play(s);
    EXPECT_EQ(out, std::string("再生を開始します\n") + backspaces() + "0:00:00\n再生を終了します\n");
    EXPECT_EQ(p.call_names(), "open reset release close");
    EXPECT_EQ(p.period_depth, 0);
}

TEST(Schedule, DeviceThatDoesNotOpenIsReported)
{
    scripted_platform &p = scripted_reset(start_ms);
    p.open_failure = smf::OPEN_NO_SUCH_DEVICE;
    song s = demo_song();
    EXPECT_EQ(play(s), "再生を開始します\nデバイスのオープンに失敗しました\n");
    EXPECT_EQ(p.call_names(), "open");
    EXPECT_EQ(p.period_depth, 0);
}

TEST(Schedule, PositionShowsTheTimeOfThePreviousEvent)
{
    scripted_reset(start_ms);
    song s;
    s.add(0, 0x90, 60, 1).add(960, 0x80, 60, 1).add(960, 0x90, 60, 1);
    std::string b = backspaces();
    EXPECT_EQ(play(s), "再生を開始します\n" + b + "0:00:00" + b + "0:00:00" + b + "0:00:01" + b +
                           "0:00:02\n再生を終了します\n");
}

TEST(Schedule, ChordIsSentWholeBeforeOneDisplay)
{
    scripted_platform &p = scripted_reset(start_ms);
    song s;
    s.add(0, 0x90, 60, 1).add(0, 0x90, 64, 1).add(0, 0x90, 67, 1);
    s.add(960, 0x80, 60, 1).add(0, 0x80, 64, 1).add(0, 0x80, 67, 1).end();
    std::string b = backspaces();
    // One display after each chord, none between its notes; the last shows where the song ended.
    EXPECT_EQ(play(s), "再生を開始します\n" + b + "0:00:00" + b + "0:00:01" + b + "0:00:01\n再生を終了します\n");
    EXPECT_EQ(p.message_ms(start_us), (std::vector<int64_t>{0, 0, 0, 1000, 1000, 1000}));
}

TEST(Schedule, RealTimeSchedulingIsHeldWhilePlayingAndGivenBackOnEveryEnding)
{
    struct ending_case {
        const char *name;
        void (*script)(scripted_platform &);
        size_t messages;
    };
    const ending_case cases[] = {
        {"end of track", [](scripted_platform &) {}, 12},
        {"stop request", [](scripted_platform &p) { p.stop_after_messages = 3; }, 3},
        {"device lost", [](scripted_platform &p) { p.device_lost_after_messages = 2; }, 2},
        {"device does not open", [](scripted_platform &p) { p.open_failure = smf::OPEN_NO_SUCH_DEVICE; }, 0},
    };
    for (const ending_case &c : cases) {
        scripted_platform &p = scripted_reset(start_ms);
        c.script(p);
        play(demo_song());
        EXPECT_EQ(p.messages.size(), c.messages) << c.name;
        for (const scripted_message &m : p.messages)
            EXPECT_TRUE(m.realtime) << c.name;
        EXPECT_EQ(p.realtime_depth, 0) << c.name;
    }
}

TEST(PositionText, HoursMinutesSeconds)
{
    struct position_case {
        double seconds;
        const char *text;
    };
    const position_case cases[] = {
        {0.0, "0:00:00"}, {59.999, "0:00:59"}, {60.0, "0:01:00"}, {3599.0, "0:59:59"},
        {3725.5, "1:02:05"}, {36000.0, "10:00:00"},
        {-0.5, "0:00:00"},  // nothing comes before the song's start
    };
    for (const position_case &c : cases) {
        char text[64];
        EXPECT_STREQ(smf::format_position(text, sizeof text, c.seconds), c.text) << c.seconds;
    }
}

TEST(Schedule, StopRequestEndsPlaybackAndSilencesTheDevice)
{
    scripted_platform &p = scripted_reset(start_ms);
    p.stop_after_messages = 3;
    song s = demo_song();
    std::string out = play(s);
    EXPECT_EQ(p.messages.size(), 3u);
    EXPECT_EQ(p.call_names(), "open reset reset close");
    EXPECT_EQ(out.find("再生を終了します"), std::string::npos);
    EXPECT_EQ(p.period_depth, 0);
}

}  // namespace
