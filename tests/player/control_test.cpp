// Control while playing, on the scripted clock: pause and resume, seeks with chasing, tempo
// scale changes, loops, progress calls, and the player's own answers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "control.h"
#include "song_builder.h"

namespace {

constexpr uint64_t start_ms = 1000000;
constexpr uint64_t start_us = start_ms * 1000;

using bytes = std::vector<uint8_t>;

// A message as the device got it: milliseconds after the start, and its bytes.
struct sent {
    int64_t ms;
    bytes message;
    bool operator==(const sent &o) const { return ms == o.ms && message == o.message; }
};

std::ostream &operator<<(std::ostream &out, const sent &s)
{
    out << s.ms << ":";
    for (uint8_t b : s.message) out << ' ' << std::hex << int(b) << std::dec;
    return out;
}

std::vector<sent> sent_of(const scripted_platform &p)
{
    std::vector<sent> out;
    for (const scripted_message &m : p.messages)
        out.push_back({(static_cast<int64_t>(m.at_us) - static_cast<int64_t>(start_us)) / 1000, m.bytes});
    return out;
}

// A playback under control on the scripted clock, quiet; calls scheduled at milliseconds after
// the start run on the playing thread when the clock gets there.
struct controlled {
    scripted_platform &p;
    smf_playback request;
    smf_player *player = nullptr;

    explicit controlled(song &s) : p(scripted_reset(start_ms))
    {
        smf_playback_init(&request);
        request.quiet = 1;
        player = smf::player_create(&s.writer, &request);
    }
    ~controlled() { smf_player_free(player); }

    void at(uint64_t ms, std::function<void(smf_player *)> call)
    {
        smf_player *handle = player;
        p.calls_at_us.emplace(start_us + ms * 1000, [handle, call] { call(handle); });
    }
    int play(song &s) { return scripted_play_controlled(&s.writer, &request, player); }
};

}  // namespace

namespace {

// ---- Pause and resume ------------------------------------------------------------------------

// Sustain down and two notes sounding from 0; their note-offs at 1.0 s, a note from 1.5 to 2.0 s.
void held_chord(song &s)
{
    s.add(0, 0xB0, 64, 127).add(0, 0x90, 60, 127).add(0, 0x91, 64, 127);
    s.add(960, 0x80, 60, 127).add(0, 0x81, 64, 127).note(480, 67, 480).end();
}

struct pause_case {
    const char *name;
    std::vector<std::pair<uint64_t, std::function<void(smf_player *)>>> calls;
    std::vector<sent> expected;
};

TEST(Pause, WhatIsSentAndWhen)
{
    auto pause = [](smf_player *h) { EXPECT_EQ(smf_player_pause(h), SMF_CONTROL_OK); };
    auto resume = [](smf_player *h) { EXPECT_EQ(smf_player_resume(h), SMF_CONTROL_OK); };
    const std::vector<sent> chord = {{0, {0xB0, 64, 127}}, {0, {0x90, 60, 127}}, {0, {0x91, 64, 127}}};
    auto with_chord = [&](std::vector<sent> rest) {
        std::vector<sent> all = chord;
        all.insert(all.end(), rest.begin(), rest.end());
        return all;
    };
    const pause_case cases[] = {
        {"paused in a gap: note-offs and sustain off at once, silence, the pedal back on resume, "
         "then what was left of the gap (400 ms)",
         {{600, pause}, {2600, resume}},
         with_chord({{600, {0x80, 60, 0}}, {600, {0x81, 64, 0}}, {600, {0xB0, 64, 0}},
                     {2600, {0xB0, 64, 127}},
                     {3000, {0x80, 60, 127}}, {3000, {0x81, 64, 127}}, {3500, {0x90, 67, 127}},
                     {4000, {0x80, 67, 127}}})},
        {"paused while the note at 1.5 s sounds: it is turned off, the pedal still held lifted",
         {{1700, pause}, {1800, resume}},
         with_chord({{1000, {0x80, 60, 127}}, {1000, {0x81, 64, 127}}, {1500, {0x90, 67, 127}},
                     {1700, {0x80, 67, 0}}, {1700, {0xB0, 64, 0}}, {1800, {0xB0, 64, 127}},
                     {2100, {0x80, 67, 127}}})},
        {"a second pause and a resume while playing change nothing",
         {{200, resume}, {600, pause}, {700, pause}, {2600, resume}, {2700, resume}},
         with_chord({{600, {0x80, 60, 0}}, {600, {0x81, 64, 0}}, {600, {0xB0, 64, 0}},
                     {2600, {0xB0, 64, 127}},
                     {3000, {0x80, 60, 127}}, {3000, {0x81, 64, 127}}, {3500, {0x90, 67, 127}},
                     {4000, {0x80, 67, 127}}})},
        {"seek while paused: made on resume (no pedal put back: the state at the target is sent)",
         {{600, pause}, {1000, [](smf_player *h) { smf_player_seek(h, 1.25); }}, {2600, resume}},
         with_chord({{600, {0x80, 60, 0}}, {600, {0x81, 64, 0}}, {600, {0xB0, 64, 0}},
                     {2600, {0xB0, 64, 127}},   // chased: the pedal went down at 0
                     {2850, {0x90, 67, 127}}, {3350, {0x80, 67, 127}}})},
    };
    for (const pause_case &c : cases) {
        SCOPED_TRACE(c.name);
        song s;
        held_chord(s);
        controlled run(s);
        for (const auto &call : c.calls)
            run.at(call.first, call.second);
        EXPECT_EQ(run.play(s), SMF_PLAY_END_OF_TRACK);
        EXPECT_EQ(sent_of(run.p), c.expected);
    }
}

TEST(Pause, StopWhilePausedEndsAtOnce)
{
    song s;
    held_chord(s);
    controlled run(s);
    run.at(600, [](smf_player *h) { smf_player_pause(h); });
    run.at(5000, [](smf_player *h) { smf_player_stop(h); });
    EXPECT_EQ(run.play(s), SMF_PLAY_STOPPED);
    EXPECT_EQ(run.p.messages.size(), 6u);  // the chord, its note-offs and the pedal released
    uint64_t reset_at = 0;
    for (const scripted_call &call : run.p.calls)
        if (call.name == "reset") reset_at = call.at_us;
    EXPECT_LE(reset_at, start_us + 5000 * 1000 + 100000);
}

// ---- Seek --------------------------------------------------------------------------------------

// 0.0 s: volume 100, pedal down, program 5, note 60 on; 1.0 s: its note-off, pitch bend; 1.5 s: volume 80,
// program 6, note 62 on; 2.0 s: its note-off, tempo doubled, GM on; 2.25 s: note 64 on;
// 2.5 s: its note-off; end.
void chase_song(song &s)
{
    s.add(0, 0xB0, 7, 100).add(0, 0xB0, 64, 127).add(0, 0xC0, 5).add(0, 0x90, 60, 127);
    s.add(960, 0x80, 60, 127).add(0, 0xE0, 0, 80);
    s.add(480, 0xB0, 7, 80).add(0, 0xC0, 6).add(0, 0x90, 62, 127);
    s.add(480, 0x80, 62, 127).tempo(0, 250000).add_extra(0, 0xF0, 5, 0x7E, {0x7F, 0x09, 0x01});
    s.add(480, 0x90, 64, 127).add(480, 0x80, 64, 127).end();
}

struct seek_case {
    const char *name;
    uint64_t at_ms;
    double to;
    std::vector<sent> expected;  // from the seek on
};

TEST(Seek, ForwardAndBackWithTheStateChased)
{
    const bytes gm_on = {0xF0, 0x7E, 0x7F, 0x09, 0x01};
    const seek_case cases[] = {
        {"forward from 0.2 s to 1.7 s: note 60 off, the pedal lifted and put back down, then from "
         "where it was the bend, volume and program; the note-off at 2.0 s waits 0.3 s",
         200, 1.7,
         {{200, {0x80, 60, 0}}, {200, {0xB0, 64, 0}}, {200, {0xB0, 64, 127}}, {200, {0xE0, 0, 80}}, {200, {0xB0, 7, 80}}, {200, {0xC0, 6, 0}},
          {500, {0x80, 62, 127}}, {500, gm_on}, {750, {0x90, 64, 127}}, {1000, {0x80, 64, 127}}}},
        {"back from 2.3 s to 1.2 s: note 64 off, the state at 1.2 s from the start at the song's "
         "own tempo, then 1.5 s after 0.3 s",
         2300, 1.2,
         {{2300, {0x80, 64, 0}}, {2300, {0xB0, 64, 0}}, {2300, {0xB0, 7, 100}}, {2300, {0xB0, 64, 127}},
          {2300, {0xC0, 5, 0}}, {2300, {0xE0, 0, 80}},
          {2600, {0xB0, 7, 80}}, {2600, {0xC0, 6, 0}}, {2600, {0x90, 62, 127}},
          {3100, {0x80, 62, 127}}, {3100, gm_on}, {3350, {0x90, 64, 127}}, {3600, {0x80, 64, 127}}}},
        {"back to 2.1 s, past the tempo change and the system exclusive message: both chased",
         2400, 2.1,
         {{2400, {0x80, 64, 0}}, {2400, {0xB0, 64, 0}}, {2400, {0xB0, 7, 100}}, {2400, {0xB0, 64, 127}},
          {2400, {0xC0, 5, 0}}, {2400, {0xE0, 0, 80}},
          {2400, {0xB0, 7, 80}}, {2400, {0xC0, 6, 0}}, {2400, gm_on},
          {2550, {0x90, 64, 127}}, {2800, {0x80, 64, 127}}}},
        {"to the time of an event: it is played at once",
         300, 1.5,
         {{300, {0x80, 60, 0}}, {300, {0xB0, 64, 0}}, {300, {0xB0, 64, 127}}, {300, {0xE0, 0, 80}}, {300, {0xB0, 7, 80}}, {300, {0xC0, 6, 0}},
          {300, {0x90, 62, 127}}, {800, {0x80, 62, 127}}, {800, gm_on}, {1050, {0x90, 64, 127}},
          {1300, {0x80, 64, 127}}}},
        {"below 0: the song's start, chased by nothing",
         1200, -3.0,
         {{1200, {0xB0, 64, 0}}, {1200, {0xB0, 7, 100}}, {1200, {0xB0, 64, 127}}, {1200, {0xC0, 5, 0}}, {1200, {0x90, 60, 127}},
          {2200, {0x80, 60, 127}}, {2200, {0xE0, 0, 80}}, {2700, {0xB0, 7, 80}}, {2700, {0xC0, 6, 0}},
          {2700, {0x90, 62, 127}}, {3200, {0x80, 62, 127}}, {3200, gm_on}, {3450, {0x90, 64, 127}},
          {3700, {0x80, 64, 127}}}},
        {"past the end: the rest is chased and the song ends",
         200, 60.0,
         {{200, {0x80, 60, 0}}, {200, {0xB0, 64, 0}}, {200, {0xB0, 64, 127}}, {200, {0xE0, 0, 80}},
          {200, {0xB0, 7, 80}}, {200, {0xC0, 6, 0}}, {200, gm_on}}},
    };
    for (const seek_case &c : cases) {
        SCOPED_TRACE(c.name);
        song s;
        chase_song(s);
        controlled run(s);
        double to = c.to;
        run.at(c.at_ms, [to](smf_player *h) { EXPECT_EQ(smf_player_seek(h, to), SMF_CONTROL_OK); });
        EXPECT_EQ(run.play(s), SMF_PLAY_END_OF_TRACK);
        std::vector<sent> from_seek;
        for (const sent &m : sent_of(run.p))
            if (m.ms >= static_cast<int64_t>(c.at_ms)) from_seek.push_back(m);
        EXPECT_EQ(from_seek, c.expected);
    }
}

// Overlapping notes on two channels, 0.6 s long, one every 0.125 s (five or so sound at any
// time); the song's own note-offs have velocity 64.
void overlapping_notes(song &s)
{
    std::vector<std::pair<int32_t, bytes>> at;  // tick, message
    for (int i = 0; i < 40; ++i) {
        uint8_t channel = static_cast<uint8_t>(i % 2);
        uint8_t key = static_cast<uint8_t>(40 + i);
        at.push_back({120 * i, {static_cast<uint8_t>(0x90 | channel), key, 100}});
        at.push_back({120 * i + 576, {static_cast<uint8_t>(0x80 | channel), key, 64}});
    }
    std::stable_sort(at.begin(), at.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    int32_t tick = 0;
    for (const auto &e : at) {
        s.add(e.first - tick, e.second[0], e.second[1], e.second[2]);
        tick = e.first;
    }
    s.end();
}

// At every seek, back or forth, the notes sounding get their note-offs before anything else.
TEST(Seek, NotesSoundingAtASeekAreTurnedOff)
{
    song s;
    overlapping_notes(s);
    controlled run(s);
    const double targets[] = {3.0, 0.5, 4.9, 1.25, 2.0, 0.1};
    std::vector<int64_t> seek_ms;
    for (size_t i = 0; i < 6; ++i) {
        double to = targets[i];
        seek_ms.push_back(static_cast<int64_t>(300 + 170 * i));
        run.at(seek_ms.back(), [to](smf_player *h) { smf_player_seek(h, to); });
    }
    EXPECT_EQ(run.play(s), SMF_PLAY_END_OF_TRACK);
    std::vector<sent> messages = sent_of(run.p);
    for (int64_t x : seek_ms) {
        SCOPED_TRACE(x);
        bool on[2][128] = {};
        for (const sent &m : messages) {
            uint8_t kind = m.message[0] & 0xF0, channel = m.message[0] & 0x0F;
            bool silencing = m.ms == x && kind == 0x80 && m.message[2] == 0;
            if (m.ms > x || (m.ms == x && !silencing))
                break;
            if (kind == 0x90) on[channel][m.message[1]] = true;
            if (kind == 0x80) on[channel][m.message[1]] = false;
        }
        for (auto &channel : on)
            for (bool key : channel) EXPECT_FALSE(key);
    }
}

}  // namespace
