// Playing from a start position: the part before it is passed over at once, with controllers,
// programs, pitch bends, tempo changes and the end of track still followed.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include <string>
#include <vector>

#include "song_builder.h"

namespace {

constexpr uint64_t start_ms = 5000;
constexpr uint64_t start_us = start_ms * 1000;

std::vector<std::vector<uint8_t>> bytes_of(const scripted_platform &p)
{
    std::vector<std::vector<uint8_t>> out;
    for (const scripted_message &m : p.messages) out.push_back(m.bytes);
    return out;
}

// At 500000 microseconds per quarter note 480 ticks are half a second.
song chase_song()
{
    song s;
    s.add(0, 0xB0, 7, 100)      // 0.0 s volume
        .add(0, 0xC3, 5)        // 0.0 s program
        .note(0, 60, 960)       // 0.0 - 1.0 s
        .add(480, 0xE0, 0, 80)  // 1.5 s pitch bend
        .add(0, 0xA0, 60, 20)   // 1.5 s key pressure: a note event, not chased
        .add(0, 0xD0, 40)       // 1.5 s channel pressure: not chased
        .note(240, 62, 480)     // 1.75 - 2.25 s
        .note(0, 64, 480)       // 2.25 - 2.75 s
        .end();
    return s;
}

TEST(StartPosition, PassedOverPartIsSkippedAndChased)
{
    scripted_platform &p = scripted_reset(start_ms);
    song s = chase_song();
    std::string out = play(s, 1.6);
    EXPECT_EQ(bytes_of(p), (std::vector<std::vector<uint8_t>>{
                               {0xB0, 7, 100}, {0xE0, 0, 80}, {0xC3, 5, 0},  // chased, channel by channel
                               {0x90, 62, 127}, {0x80, 62, 127},
                               {0x90, 64, 127}, {0x80, 64, 127}}));
    // The passed-over part is sent at once; the note at 1.75 s waits the 0.15 s it lies after the
    // start, and the gaps after it keep their lengths.
    EXPECT_EQ(p.message_ms(start_us), (std::vector<int64_t>{0, 0, 0, 150, 650, 650, 1150}));
    EXPECT_EQ(p.count("sleep"), 3);  // before 62 on and the two note-offs; none while passing over
    // Nothing is shown for the passed-over events; the display resumes after the first one.
    std::string b = backspaces();
    EXPECT_EQ(out, "再生を開始します\n" + b + "0:00:02" + b + "0:00:02" + b + "0:00:02\n再生を終了します\n");
}

TEST(StartPosition, TempoChangeBeforeTheStartStillApplies)
{
    scripted_platform &p = scripted_reset(start_ms);
    song s;
    s.tempo(0, 250000).note(480, 60, 480).note(0, 62, 480).end();  // 0.25 s a quarter
    play(s, 0.5);  // the note-off at 0.5 s is the first event played
    EXPECT_EQ(bytes_of(p), (std::vector<std::vector<uint8_t>>{{0x80, 60, 127}, {0x90, 62, 127}, {0x80, 62, 127}}));
    EXPECT_EQ(p.message_ms(start_us), (std::vector<int64_t>{0, 0, 250}));
}

TEST(StartPosition, EndOfTrackBeforeTheStartEndsTheLoop)
{
    scripted_platform &p = scripted_reset(start_ms);
    song s;
    s.note(0, 60, 480).end(0).note(0, 62, 480);
    std::string out = play(s, 5.0);
    EXPECT_TRUE(p.messages.empty());
    EXPECT_EQ(out, "再生を開始します\n" + std::string(backspaces()) + "0:00:00\n再生を終了します\n");
}

TEST(StartPosition, StartBeyondTheEndReturnsAtOnce)
{
    scripted_platform &p = scripted_reset(start_ms);
    song s = demo_song();
    std::string out = play(s, 100.0);
    EXPECT_TRUE(p.messages.empty());
    EXPECT_EQ(p.count("sleep"), 0);
    EXPECT_LT(p.now_us - start_us, 1000u);
    EXPECT_EQ(out, "再生を開始します\n" + std::string(backspaces()) + "0:00:06\n再生を終了します\n");
}

TEST(StartPosition, NoteReachingTheStartIsSentWithoutWaiting)
{
    scripted_platform &p = scripted_reset(start_ms);
    song s;
    s.add(0, 0x90, 60, 1).add(480, 0x90, 61, 1).add(480, 0x90, 62, 1);
    play(s, 0.5);  // the note at exactly 0.5 s is the first one played
    EXPECT_EQ(bytes_of(p), (std::vector<std::vector<uint8_t>>{{0x90, 61, 1}, {0x90, 62, 1}}));
    EXPECT_EQ(p.message_ms(start_us), (std::vector<int64_t>{0, 500}));
}

// A start that is not a number, or before the song, plays the song from its beginning, as a
// start of 0 does.
TEST(StartPosition, AStartThatIsNotANumberOrNegativeIsTheBeginning)
{
    for (double start : {std::nan(""), -std::numeric_limits<double>::infinity(), -2.5}) {
        SCOPED_TRACE(start);
        scripted_platform &p = scripted_reset(start_ms);
        song s;
        s.add(0, 0x90, 60, 1).add(480, 0x90, 61, 1);
        play(s, start);
        EXPECT_EQ(bytes_of(p), (std::vector<std::vector<uint8_t>>{{0x90, 60, 1}, {0x90, 61, 1}}));
        EXPECT_EQ(p.message_ms(start_us), (std::vector<int64_t>{0, 500}));
    }
}

// The first event played after the start waits for its own time minus the start, whatever came
// before it; an event exactly at the start is played at once.
struct first_wait_case {
    const char *name;
    void (*build)(song &);  // a song refers to its own records, so each case builds it in place
    double start;
    std::vector<std::vector<uint8_t>> bytes;
    std::vector<int64_t> ms;
};

const first_wait_case first_wait_cases[] = {
    {"nothing passed over: the note at 0.75 s waits 0.15 s",
     [](song &s) { s.add(720, 0x90, 60, 1).add(480, 0x80, 60, 0).end(); },
     0.6, {{0x90, 60, 1}, {0x80, 60, 0}}, {150, 650}},
    {"a program at 0.25 s is chased at once, then the note waits",
     [](song &s) { s.add(240, 0xC0, 5).add(480, 0x90, 60, 1).end(); },
     0.6, {{0xC0, 5, 0}, {0x90, 60, 1}}, {0, 150}},
    {"the tempo halves at 0.5 s: a note 192 ticks later is exactly at the start",
     [](song &s) { s.add(480, 0x90, 59, 1).tempo(0, 250000).add(192, 0x90, 60, 1).end(); },
     0.6, {{0x90, 60, 1}}, {0}},
    {"the tempo halves at 0.5 s: a note 480 ticks later, at 0.75 s",
     [](song &s) { s.add(480, 0x90, 59, 1).tempo(0, 250000).add(480, 0x90, 60, 1).end(); },
     0.6, {{0x90, 60, 1}}, {150}},
    {"triplets: fractional milliseconds after the start are kept",
     [](song &s) { s.add(0, 0xB0, 7, 90).add(160, 0x90, 60, 1).add(160, 0x90, 61, 1).add(160, 0x90, 62, 1).end(); },
     0.2, {{0xB0, 7, 90}, {0x90, 61, 1}, {0x90, 62, 1}}, {0, 133, 300}},
};

TEST(StartPosition, FirstEventAfterTheStartWaitsItsTimeMinusTheStart)
{
    for (const first_wait_case &c : first_wait_cases) {
        SCOPED_TRACE(c.name);
        scripted_platform &p = scripted_reset(start_ms);
        song s;
        c.build(s);
        play(s, c.start);
        EXPECT_EQ(bytes_of(p), c.bytes);
        EXPECT_EQ(p.message_ms(start_us), c.ms);
    }
}

}  // namespace
