// What a playback does across its passes and requests, seen only through the public calls on
// the scripted clock: a seek is made once, a loop restarts exactly at its start however far the
// events around the mark lie, controller 111 marks it on any channel, an empty loop is refused,
// and the last progress call gives the song's length at its end.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "scripted_player.h"
#include "song_builder.h"

namespace {

constexpr uint64_t start_ms = 1000000;
constexpr uint64_t start_us = start_ms * 1000;

// A note-on as the device got it: clock milliseconds after the start, status and key.
struct note_on {
    int64_t ms;
    int status;
    int key;
    bool operator==(const note_on &o) const { return ms == o.ms && status == o.status && key == o.key; }
};

std::ostream &operator<<(std::ostream &out, const note_on &n)
{
    return out << n.ms << ":" << std::hex << n.status << std::dec << "/" << n.key;
}

std::vector<note_on> note_ons(const scripted_platform &p)
{
    std::vector<note_on> out;
    for (const scripted_message &m : p.messages) {
        if (!m.is_long && (m.bytes[0] & 0xF0) == 0x90 && m.bytes[2] > 0)
            out.push_back({(static_cast<int64_t>(m.at_us) - static_cast<int64_t>(start_us)) / 1000, m.bytes[0],
                           m.bytes[1]});
    }
    return out;
}

std::vector<uint8_t> marker(const std::string &text)
{
    std::vector<uint8_t> event = {0xFF, 0x06, static_cast<uint8_t>(text.size())};
    for (char c : text)
        event.push_back(static_cast<uint8_t>(c));
    return event;
}

smf_playback quiet_request(int loops = 1)
{
    smf_playback request;
    smf_playback_init(&request);
    request.quiet = 1;
    request.loops = loops;
    return request;
}

// ---- A seek is made once ------------------------------------------------------------------------

// Note i (key 40 + i) from i x 100 ms to i x 100 + 50 ms, for i from 0 to 29.
void numbered_notes(song &s)
{
    s.add(0, 0x90, 40, 100).add(48, 0x80, 40, 64);
    for (uint8_t i = 1; i < 30; ++i)
        s.add(48, 0x90, static_cast<uint8_t>(40 + i), 100).add(48, 0x80, static_cast<uint8_t>(40 + i), 64);
    s.end();
}

// A seek to 1.0 s at 250 ms; later requests of every kind must not make it again: the notes
// after it go on upwards, each once, and the song ends when the seek put its end.
TEST(Requests, ASeekIsMadeOnce)
{
    using call = std::pair<uint64_t, std::function<void(smf_player *)>>;
    const struct {
        const char *name;
        std::vector<call> later;
        int64_t last_note_ms;  // note 29's note-on
    } cases[] = {
        {"a tempo request that changes nothing",
         {{640, [](smf_player *h) { smf_player_set_tempo(h, 1.0); }}}, 250 + 1900},
        {"a pause and a resume",
         {{640, [](smf_player *h) { smf_player_pause(h); }}, {700, [](smf_player *h) { smf_player_resume(h); }}},
         250 + 1900 + 60},
        {"another seek, then a tempo request",
         {{640, [](smf_player *h) { smf_player_seek(h, 2.0); }},
          {900, [](smf_player *h) { smf_player_set_tempo(h, 1.0); }}},
         640 + 900},
        {"requests while paused",
         {{640, [](smf_player *h) { smf_player_pause(h); }},
          {660, [](smf_player *h) { smf_player_set_tempo(h, 1.0); }},
          {700, [](smf_player *h) { smf_player_resume(h); }},
          {800, [](smf_player *h) { smf_player_set_tempo(h, 1.0); }}},
         250 + 1900 + 60},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        scripted_platform &p = scripted_reset(start_ms);
        song s;
        numbered_notes(s);
        smf_playback request = quiet_request();
        smf_player *player = scripted_player(&s.writer, &request);
        ASSERT_NE(player, nullptr);
        p.calls_at_us.emplace(start_us + 250 * 1000, [player] { smf_player_seek(player, 1.0); });
        for (const call &later : c.later) {
            auto action = later.second;
            p.calls_at_us.emplace(start_us + later.first * 1000, [player, action] { action(player); });
        }
        EXPECT_EQ(scripted_play_controlled(&s.writer, &request, player), SMF_PLAY_END_OF_TRACK);
        smf_player_free(player);

        std::vector<note_on> heard = note_ons(p);
        std::vector<int> keys_after_seek;
        for (const note_on &n : heard)
            if (n.ms >= 250) keys_after_seek.push_back(n.key);
        ASSERT_FALSE(keys_after_seek.empty());
        EXPECT_EQ(keys_after_seek.front(), 50);  // the note at 1.0 s, at once
        for (size_t i = 1; i < keys_after_seek.size(); ++i)
            EXPECT_GT(keys_after_seek[i], keys_after_seek[i - 1]) << "note " << i << " after the seek";
        ASSERT_FALSE(heard.empty());
        EXPECT_EQ(heard.back(), (note_on{c.last_note_ms, 0x90, 69}));
    }
}

// ---- Loops ---------------------------------------------------------------------------------------

// Note 40 from 0 to 300 ms; "loopStart" at 500 ms with nothing else there; note 50 from 700 to
// 800 ms; "loopEnd" at 1.0 s, nothing else there; note 60 from 1.2 to 1.3 s; the end at 1.4 s.
void loop_between_gaps(song &s)
{
    s.add(0, 0x90, 40, 100).add(288, 0x80, 40, 64);
    s.add_long(192, marker("loopStart")).add(192, 0x90, 50, 100).add(96, 0x80, 50, 64);
    s.add_long(192, marker("loopEnd")).add(192, 0x90, 60, 100).add(96, 0x80, 60, 64).end(96);
}

// Ticks that are no whole milliseconds (a tick is 1.0417 ms): note 40 from tick 0 to 100,
// controller 111 on channel ch at tick 500 (520.83 ms), note 50 from tick 700 (729.17 ms) to 800,
// the end at tick 1000 (1041.67 ms); the loop runs from the controller to the song's end.
void controller_111_between_gaps(song &s, uint8_t channel)
{
    s.add(0, 0x90, 40, 100).add(100, 0x80, 40, 64);
    s.add(400, static_cast<uint8_t>(0xB0 | channel), 111, 0).add(200, 0x90, 50, 100).add(100, 0x80, 50, 64);
    s.end(200);
}

// The loop's start is a time, not an event: whatever comes before or after the mark, each
// restart puts the mark exactly where the loop's end was due, pass after pass.
TEST(Loop, EachRestartIsExactlyAtTheLoopsStart)
{
    scripted_platform &p = scripted_reset(start_ms);
    song s;
    loop_between_gaps(s);
    smf_playback request = quiet_request(4);
    EXPECT_EQ(scripted_play_with(&s.writer, &request), SMF_PLAY_END_OF_TRACK);
    EXPECT_EQ(note_ons(p), (std::vector<note_on>{{0, 0x90, 40}, {700, 0x90, 50}, {1200, 0x90, 50},
                                                 {1700, 0x90, 50}, {2200, 0x90, 50}, {2700, 0x90, 60}}));
}

// The same with controller 111 as the mark, on the first, a middle and the last channel, over
// twelve passes of a loop whose length is no whole millisecond: no pass drifts.
TEST(Loop, Controller111MarksTheStartOnEveryChannel)
{
    const double tick_ms = 500.0 / 480;
    const int passes = 12;
    for (uint8_t channel : {0, 6, 15}) {
        SCOPED_TRACE("channel " + std::to_string(channel + 1));
        scripted_platform &p = scripted_reset(start_ms);
        song s;
        controller_111_between_gaps(s, channel);
        smf_playback request = quiet_request(passes);
        EXPECT_EQ(scripted_play_with(&s.writer, &request), SMF_PLAY_END_OF_TRACK);
        std::vector<note_on> heard = note_ons(p);
        ASSERT_EQ(heard.size(), 1u + passes);
        EXPECT_EQ(heard[0], (note_on{0, 0x90, 40}));
        for (int pass = 0; pass < passes; ++pass) {
            SCOPED_TRACE("pass " + std::to_string(pass + 1));
            const note_on &n = heard[1 + pass];
            EXPECT_EQ(n.key, 50);
            // The loop is 500 ticks long; the note 200 ticks after its start.
            const double due = (700 + 500.0 * pass) * tick_ms;
            EXPECT_NEAR(static_cast<double>(n.ms), due, 1.0);
        }
    }
}

// A loop with nothing in it would repeat without end or time: it is refused, and the song
// plays once whatever the count (a run that repeats it is stopped after 60 messages).
void expect_played_once(const std::function<void(song &)> &build, const std::vector<note_on> &expected)
{
    for (int loops : {3, 0}) {
        SCOPED_TRACE("loops " + std::to_string(loops));
        scripted_platform &p = scripted_reset(start_ms);
        p.stop_after_messages = 60;
        song s;
        build(s);
        smf_playback request = quiet_request(loops);
        EXPECT_EQ(scripted_play_with(&s.writer, &request), SMF_PLAY_END_OF_TRACK);
        EXPECT_EQ(note_ons(p), expected);
    }
}

TEST(Loop, AnEmptyLoopAtTheSongsEndIsRefused)
{
    // Note 40 from 0 to 300 ms, controller 111 on channel 4 at 500 ms, the end there too.
    expect_played_once([](song &s) { s.add(0, 0x90, 40, 100).add(288, 0x80, 40, 64).add(192, 0xB3, 111, 0).end(); },
                       {{0, 0x90, 40}});
}

// "loopEnd" at the very time of "loopStart": nothing lies between the marks, so the loop is
// refused rather than taken as running from the start mark to the song's end.
TEST(Loop, AnEmptyMarkedLoopIsRefused)
{
    // Note 40 from 0 to 300 ms; "loopStart" and "loopEnd" at 500 ms; note 50 from 700 to 800 ms;
    // the end at 1.0 s.
    expect_played_once(
        [](song &s) {
            s.add(0, 0x90, 40, 100).add(288, 0x80, 40, 64);
            s.add_long(192, marker("loopStart")).add_long(0, marker("loopEnd"));
            s.add(192, 0x90, 50, 100).add(96, 0x80, 50, 64).end(192);
        },
        {{0, 0x90, 40}, {700, 0x90, 50}});
}

// ---- The last progress call -----------------------------------------------------------------------

struct progress_call {
    int64_t ms;       // on the clock, after the start
    double position;  // seconds
};

void record_progress(void *context, double position)
{
    auto *calls = static_cast<std::vector<progress_call> *>(context);
    calls->push_back({(static_cast<int64_t>(scripted().now_us) - static_cast<int64_t>(start_us)) / 1000, position});
}

// The last call comes when the song has ended, with its length, also when the end lies off the
// tenths of a second and after the last message.
TEST(Progress, TheLastCallIsAtTheEndWithTheSongsLength)
{
    // Note 60 from 0 to 0.5 s; the end of track at tick 1185 (1.234375 s).
    auto end_off_the_tenths = [](song &s) { s.add(0, 0x90, 60, 100).add(480, 0x80, 60, 64).end(705); };
    const struct {
        const char *name;
        std::function<void(song &)> build;
        std::function<void(smf_playback &)> ask;
        double length;
        int64_t end_ms;
    } cases[] = {
        {"as written", end_off_the_tenths, [](smf_playback &) {}, 1.234375, 1234},
        {"twice as fast", end_off_the_tenths, [](smf_playback &r) { r.tempo = 2.0; }, 1.234375, 617},
        {"from 0.3 s on", end_off_the_tenths, [](smf_playback &r) { r.start = 0.3; }, 1.234375, 934},
        {"played twice", end_off_the_tenths, [](smf_playback &r) { r.loops = 2; }, 1.234375, 2468},
        {"no end of track: the last message's time", [](song &s) { s.add(0, 0x90, 60, 100).add(720, 0x80, 60, 64); },
         [](smf_playback &) {}, 0.75, 750},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        scripted_reset(start_ms);
        song s;
        c.build(s);
        ASSERT_DOUBLE_EQ(smf_song_length(&s.writer, nullptr), c.length);
        std::vector<progress_call> calls;
        smf_playback request = quiet_request();
        request.progress = record_progress;
        request.progress_context = &calls;
        c.ask(request);
        EXPECT_EQ(scripted_play_with(&s.writer, &request), SMF_PLAY_END_OF_TRACK);
        ASSERT_FALSE(calls.empty());
        EXPECT_NEAR(calls.back().position, c.length, 1e-9);
        EXPECT_NEAR(static_cast<double>(calls.back().ms), static_cast<double>(c.end_ms), 1.0);
    }
}

}  // namespace
