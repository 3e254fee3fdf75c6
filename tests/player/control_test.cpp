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
    // Signed so that a difference from the start can never wrap; sent_of casts both times to
    // int64_t before subtracting.
    int64_t ms;
    bytes message;
    // Both fields must match, so EXPECT_EQ on whole vectors fails on a message that has the right
    // bytes but comes at the wrong millisecond.
    bool operator==(const sent &o) const { return ms == o.ms && message == o.message; }
};

// Lets gtest print a mismatch readably: {600, {0x80, 60, 0}} prints as "600: 80 3c 0". The closing
// std::dec keeps the stream from staying in hex for what gtest prints next.
std::ostream &operator<<(std::ostream &out, const sent &s)
{
    out << s.ms << ":";
    for (uint8_t b : s.message) out << ' ' << std::hex << int(b) << std::dec;
    return out;
}

// Stamps each message the scripted device received in whole milliseconds after start_us. The
// division truncates, so a message at start_us + 600999 us counts as 600.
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
    // Bound in the initializer list, so scripted_reset has set the clock to start_ms before the
    // constructor body creates the player.
    scripted_platform &p;
    // Kept as a member so a test can change it (tempo, progress callback) between construction and
    // play; play passes this same object.
    smf_playback request;
    smf_player *player = nullptr;

    explicit controlled(song &s) : p(scripted_reset(start_ms))
    {
        smf_playback_init(&request);
        request.quiet = 1;
        player = smf::player_create(&s.writer, &request);
    }
    // Frees whatever run.player holds at the end. A test that replaces the player must free the
    // old one itself, as the tempo scale test does.
    ~controlled() { smf_player_free(player); }

    // Takes a copy of the handle current at the time of scheduling. A player replaced afterwards
    // would not be the one called, so replace it before any call to at. Example: at(600, f) files
    // f under start_us + 600000.
    void at(uint64_t ms, std::function<void(smf_player *)> call)
    {
        smf_player *handle = player;
        p.calls_at_us.emplace(start_us + ms * 1000, [handle, call] { call(handle); });
    }
    // Plays with the request and player built in the constructor, so calls filed with at run on
    // the playing thread as the scripted clock passes them.
    int play(song &s) { return scripted_play_controlled(&s.writer, &request, player); }
};

}  // namespace

namespace {

// ---- Pause and resume ------------------------------------------------------------------------

// Sustain down and two notes sounding from 0; their note-offs at 1.0 s, a note from 1.5 to 2.0 s.
void held_chord(song &s)
{
    // 960 ticks at 480 ticks a quarter note and the default 500000 us a quarter are 1.0 s. The
    // song's own note-offs have velocity 127, while those the player sends on a pause have 0, so
    // the expected lists tell the two apart.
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
    // Each lambda checks the call's answer as well as making it, so a refused pause or resume
    // fails the case.
    auto pause = [](smf_player *h) { EXPECT_EQ(smf_player_pause(h), SMF_CONTROL_OK); };
    auto resume = [](smf_player *h) { EXPECT_EQ(smf_player_resume(h), SMF_CONTROL_OK); };
    // The three messages at 0 ms, the same in every case; with_chord puts them ahead of each
    // case's own list.
    const std::vector<sent> chord = {{0, {0xB0, 64, 127}}, {0, {0x90, 60, 127}}, {0, {0x91, 64, 127}}};
    auto with_chord = [&](std::vector<sent> rest) {
        std::vector<sent> all = chord;
        all.insert(all.end(), rest.begin(), rest.end());
        return all;
    };
    // Worked numbers for the first case: a pause at 600 ms leaves 400 ms of the gap to the
    // note-offs at 1000 ms. After the resume at 2600 they come at 3000, note 67 follows 500 ms
    // later at 3500, and its note-off at 4000. With the tempo doubled, 400 ms becomes 200 (2800)
    // and 500 becomes 250 (3050). A seek to 1.25 s resumes 250 ms before 1.5 s, giving 2850.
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
        {"tempo doubled while paused: what was left of the gap, and all after it, at the new tempo",
         {{600, pause}, {1000, [](smf_player *h) { smf_player_set_tempo(h, 2.0); }}, {2600, resume}},
         with_chord({{600, {0x80, 60, 0}}, {600, {0x81, 64, 0}}, {600, {0xB0, 64, 0}},
                     {2600, {0xB0, 64, 127}},
                     {2800, {0x80, 60, 127}}, {2800, {0x81, 64, 127}}, {3050, {0x90, 67, 127}},
                     {3300, {0x80, 67, 127}}})},
        {"seek while paused: made on resume (no pedal put back: the state at the target is sent)",
         {{600, pause}, {1000, [](smf_player *h) { smf_player_seek(h, 1.25); }}, {2600, resume}},
         with_chord({{600, {0x80, 60, 0}}, {600, {0x81, 64, 0}}, {600, {0xB0, 64, 0}},
                     {2600, {0xB0, 64, 127}},   // chased: the pedal went down at 0
                     {2850, {0x90, 67, 127}}, {3350, {0x80, 67, 127}}})},
    };
    // A fresh song and a fresh controlled run per case. The constructor calls scripted_reset, so
    // one case's messages and clock never carry into the next.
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
    // The stop at 5000 ms comes while still paused from 600 ms, so the test checks that a paused
    // player ends without first resuming.
    run.at(600, [](smf_player *h) { smf_player_pause(h); });
    run.at(5000, [](smf_player *h) { smf_player_stop(h); });
    EXPECT_EQ(run.play(s), SMF_PLAY_STOPPED);
    EXPECT_EQ(run.p.messages.size(), 6u);  // the chord, its note-offs and the pedal released
    // The time of the last call named "reset" on the scripted device. It must come within 100 ms
    // (100000 us) of the stop at 5000 ms.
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
    // At 480 ticks a quarter and 500000 us, 960 ticks are 1.0 s and 480 are 0.5 s. The tempo
    // change at 2.0 s halves the time of each later tick.
    s.add(0, 0xB0, 7, 100).add(0, 0xB0, 64, 127).add(0, 0xC0, 5).add(0, 0x90, 60, 127);
    s.add(960, 0x80, 60, 127).add(0, 0xE0, 0, 80);
    s.add(480, 0xB0, 7, 80).add(0, 0xC0, 6).add(0, 0x90, 62, 127);
    // The system exclusive added here is the message the seek expectations call gm_on.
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
    // The cases at 2.1 s and past the end expect this message within the chase, so a seek past it
    // sends the reset itself, not only the values it leaves.
    const bytes gm_on = {0xF0, 0x7E, 0x7F, 0x09, 0x01};
    // The chase sends the last value of each controller, program and bend the song set before the
    // target, one message each (program first, then the controllers, the bend last), and puts back
    // to its default what the device was sent that the song does not set there.
    const seek_case cases[] = {
        {"forward from 0.2 s to 1.7 s: note 60 off, the pedal lifted, then the state at 1.7 s: "
         "program, volume, the pedal down again, the bend; the note-off at 2.0 s waits 0.3 s",
         200, 1.7,
         {{200, {0x80, 60, 0}}, {200, {0xB0, 64, 0}}, {200, {0xC0, 6, 0}}, {200, {0xB0, 7, 80}}, {200, {0xB0, 64, 127}}, {200, {0xE0, 0, 80}},
          {500, {0x80, 62, 127}}, {500, gm_on}, {750, {0x90, 64, 127}}, {1000, {0x80, 64, 127}}}},
        {"back from 2.3 s to 1.2 s: note 64 off, the state at 1.2 s at the song's own tempo, then "
         "1.5 s after 0.3 s",
         2300, 1.2,
         {{2300, {0x80, 64, 0}}, {2300, {0xB0, 64, 0}}, {2300, {0xC0, 5, 0}}, {2300, {0xB0, 7, 100}}, {2300, {0xB0, 64, 127}},
          {2300, {0xE0, 0, 80}},
          {2600, {0xB0, 7, 80}}, {2600, {0xC0, 6, 0}}, {2600, {0x90, 62, 127}},
          {3100, {0x80, 62, 127}}, {3100, gm_on}, {3350, {0x90, 64, 127}}, {3600, {0x80, 64, 127}}}},
        {"back to 2.1 s, past the tempo change and the GM reset: what the device holds goes back to "
         "its default, the reset is sent, and nothing the song set before it",
         2400, 2.1,
         {{2400, {0x80, 64, 0}}, {2400, {0xB0, 64, 0}}, {2400, {0xC0, 0, 0}}, {2400, {0xB0, 7, 100}},
          {2400, {0xE0, 0, 64}}, {2400, gm_on},
          {2550, {0x90, 64, 127}}, {2800, {0x80, 64, 127}}}},
        {"to the time of an event: the state before it is chased, it is played at once",
         300, 1.5,
         {{300, {0x80, 60, 0}}, {300, {0xB0, 64, 0}}, {300, {0xC0, 5, 0}}, {300, {0xB0, 7, 100}}, {300, {0xB0, 64, 127}}, {300, {0xE0, 0, 80}},
          {300, {0xB0, 7, 80}}, {300, {0xC0, 6, 0}},
          {300, {0x90, 62, 127}}, {800, {0x80, 62, 127}}, {800, gm_on}, {1050, {0x90, 64, 127}},
          {1300, {0x80, 64, 127}}}},
        {"below 0: the song's start; the bend it set later goes back to its default (the program and "
         "volume it sets at 0 are not)",
         1200, -3.0,
         {{1200, {0xB0, 64, 0}}, {1200, {0xE0, 0, 64}},
          {1200, {0xB0, 7, 100}}, {1200, {0xB0, 64, 127}}, {1200, {0xC0, 5, 0}}, {1200, {0x90, 60, 127}},
          {2200, {0x80, 60, 127}}, {2200, {0xE0, 0, 80}}, {2700, {0xB0, 7, 80}}, {2700, {0xC0, 6, 0}},
          {2700, {0x90, 62, 127}}, {3200, {0x80, 62, 127}}, {3200, gm_on}, {3450, {0x90, 64, 127}},
          {3700, {0x80, 64, 127}}}},
        {"past the end: to the end, the reset chased and the events at the end played",
         200, 60.0,
         {{200, {0x80, 60, 0}}, {200, {0xB0, 64, 0}}, {200, {0xC0, 0, 0}}, {200, gm_on}, {200, {0x80, 64, 127}}}},
    };
    // Worked numbers for the second case: a seek back at 2300 ms to 1.2 s runs at the song's own
    // tempo, because the doubling at 2.0 s lies after the target. The events at 1.5 s therefore
    // come 0.3 s later, at 2600, and the note-off at 2.0 s comes at 3100. After it, 480 ticks at
    // 250000 us take 250 ms, putting note 64 at 3350.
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
    // A tick of 120 is 0.125 s and 576 ticks are 0.6 s. Note i goes on at 120*i and off 576 ticks
    // later on channel i % 2, with keys 40 to 79.
    std::vector<std::pair<int32_t, bytes>> at;  // tick, message
    for (int i = 0; i < 40; ++i) {
        uint8_t channel = static_cast<uint8_t>(i % 2);
        uint8_t key = static_cast<uint8_t>(40 + i);
        at.push_back({120 * i, {static_cast<uint8_t>(0x90 | channel), key, 100}});
        at.push_back({120 * i + 576, {static_cast<uint8_t>(0x80 | channel), key, 64}});
    }
    // Sorted by tick so that the deltas below are never negative. Example: the first note-off, at
    // tick 576, follows the note-on at 480 and gets a delta of 96.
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
        // Seeks at 300, 470, 640, 810, 980 and 1150 ms after the start, to the targets above in
        // order.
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
            // The player's own note-offs at a seek carry velocity 0, while the song's carry 64.
            // Those at the seek's millisecond are counted, and anything else at that millisecond
            // ends the scan, so every key must be off before the first message the seek sends
            // after its silencing.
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

namespace {

// ---- Tempo scale -------------------------------------------------------------------------------

// Forty notes an eighth apart at 120 a minute (0.25 s); from the gap before the twenty-first the
// song's own tempo is 0.4 s a quarter note.
void eighths(song &s)
{
    // The tempo event comes just before the twenty-first note's delta, so the gap from note 19 to
    // note 20 already takes 240 ticks at 0.4 s a quarter: 0.2 s.
    for (int i = 0; i < 40; ++i) {
        if (i == 20) s.tempo(0, 400000);
        s.add(i == 0 ? 0 : 240, 0x90, static_cast<uint8_t>(40 + i), 100);
    }
    s.end();
}

// Each note's time in the song, in milliseconds.
std::vector<double> eighths_song_ms()
{
    std::vector<double> at;
    for (int i = 0; i < 40; ++i)
        at.push_back(i < 20 ? 250.0 * i : 4750.0 + 200.0 * (i - 19));
    return at;
}

// When a song time is due after scale changes (clock ms, scale), worked out in floating point:
// the song time reached at each change runs on at the new scale from there.
double due_after(const std::vector<std::pair<double, double>> &changes, double song_ms)
{
    // Example with {{300, 2.0}} and song_ms 1000: the song reaches 300 at the change, then runs at
    // 2.0. The result is 300 + (1000 - 300) / 2 = 650 ms. A change whose song time would pass
    // song_ms stops the walk, so later changes do not affect that event.
    double clock = 0.0, song = 0.0, scale = 1.0;
    for (const auto &change : changes) {
        double song_at_change = song + (change.first - clock) * scale;
        if (song_at_change > song_ms)
            break;
        clock = change.first;
        song = song_at_change;
        scale = change.second;
    }
    return clock + (song_ms - song) / scale;
}

void check_due_times(const std::vector<std::pair<double, double>> &changes)
{
    song s;
    eighths(s);
    controlled run(s);
    for (const auto &change : changes) {
        double scale = change.second;
        run.at(static_cast<uint64_t>(change.first), [scale](smf_player *h) {
            EXPECT_EQ(smf_player_set_tempo(h, scale), SMF_CONTROL_OK);
        });
    }
    EXPECT_EQ(run.play(s), SMF_PLAY_END_OF_TRACK);
    std::vector<double> song_ms = eighths_song_ms();
    // The song holds note-ons only, so each message the device got is one of the forty notes, in
    // order.
    ASSERT_EQ(run.p.messages.size(), song_ms.size());
    for (size_t i = 0; i < song_ms.size(); ++i) {
        SCOPED_TRACE(i);
        const scripted_message &m = run.p.messages[i];
        double exact = due_after(changes, song_ms[i]);
        // due_ms is the player's own reckoning of when the message was due. It must lie within 1
        // ms of the floating-point result, so rounding does not pile up over many changes.
        double due = static_cast<double>(m.due_ms) - static_cast<double>(start_ms);
        EXPECT_LT(std::fabs(due - exact), 1.0) << "exact " << exact;
        // The message must arrive within the millisecond that starts at its due time, never before
        // it.
        EXPECT_GE(m.at_us, (start_ms + static_cast<uint64_t>(due)) * 1000);  // never early
        EXPECT_LT(m.at_us, (start_ms + static_cast<uint64_t>(due) + 1) * 1000);
    }
}

TEST(TempoScale, EveryEventIsDueWhereTheScalesPutIt)
{
    check_due_times({{300, 2.0}, {700, 0.5}, {1234, 1.3}, {2000, 4.0}, {2100, 0.25}, {2533, 1.0},
                     {3001, 3.7}, {3500, 0.8}});
}

TEST(TempoScale, HundredsOfChangesDoNotDrift)
{
    std::vector<std::pair<double, double>> changes;
    uint32_t seed = 20261213;
    double at = 0;
    for (int i = 0; i < 400; ++i) {
        // A fixed linear congruential sequence, so every run gets the same 400 changes.
        seed = seed * 1664525u + 1013904223u;
        // Gaps of 3 to 19 ms between changes.
        at += 3 + seed % 17;
        // Scales from 0.25 to 4.0 in steps of a thousandth, since (seed >> 8) % 3751 ranges from 0
        // to 3750.
        changes.push_back({at, 0.25 + (seed >> 8) % 3751 / 1000.0});
    }
    check_due_times(changes);
}

TEST(TempoScale, StartsAtTheRequestedScaleAndRefusesWhatIsOutOfRange)
{
    song s;
    eighths(s);
    controlled run(s);
    // The constructor created the player before request.tempo could be set. The player is freed
    // and made again from the changed request, and the new handle goes into run.player, so the
    // destructor frees only this one.
    smf_player_free(run.player);
    run.request.tempo = 2.0;
    run.player = smf::player_create(&s.writer, &run.request);
    run.at(10, [](smf_player *h) {
        EXPECT_EQ(smf_player_tempo(h), 2.0);
        EXPECT_EQ(smf_player_set_tempo(h, 4.01), SMF_CONTROL_OUT_OF_RANGE);
        EXPECT_EQ(smf_player_set_tempo(h, 0.2), SMF_CONTROL_OUT_OF_RANGE);
        EXPECT_EQ(smf_player_set_tempo(h, std::nan("")), SMF_CONTROL_OUT_OF_RANGE);
        EXPECT_EQ(smf_player_tempo(h), 2.0);
    });
    EXPECT_EQ(run.play(s), SMF_PLAY_END_OF_TRACK);
    // Note 1 is at 250 ms in the song, which at scale 2.0 is 125 ms on the clock. Note 21 is at
    // 5150 ms, which becomes 2575.
    EXPECT_EQ(run.p.message_ms(start_us)[1], 125);
    EXPECT_EQ(run.p.message_ms(start_us)[21], (4750 + 2 * 200) / 2);

    // The same through smf_play_with, and a scale beyond the range is taken as its nearest end.
    for (double asked : {2.0, 9.0}) {
        scripted_platform &p = scripted_reset(start_ms);
        smf_playback request;
        smf_playback_init(&request);
        request.quiet = 1;
        request.tempo = asked;
        scripted_play_with(&s.writer, &request);
        // At 9.0 the first note comes at 62 ms, that is 250 / 4 = 62.5 truncated, so the asked
        // scale was taken as 4.0.
        EXPECT_EQ(p.message_ms(start_us)[1], asked == 2.0 ? 125 : 62) << asked;
    }
}

// ---- Loops ----------------------------------------------------------------------------------------

struct loop_case {
    const char *name;
    void (*build)(song &);
    int loops;
    std::vector<sent> expected;
};

// The length is written as a single byte, which matches a variable-length quantity only for texts
// shorter than 128 bytes, as all here are.
bytes text_meta(uint8_t type, const std::string &text)
{
    bytes event = {0xFF, type, static_cast<uint8_t>(text.size())};
    for (char c : text)
        event.push_back(static_cast<uint8_t>(c));
    return event;
}

// Program 5 and note 40 before the loop (0 to 0.4 s); from 0.5 s: controller 111, note 50 until
// 1.0 s, program 7 at 0.75 s; the end at 1.0 s.
void controller_111_loop(song &s)
{
    // 384 ticks are 0.4 s and 96 more bring the song to 0.5 s. In the three-pass case below, each
    // restart comes back to this controller 111 event.
    s.add(0, 0xC0, 5).add(0, 0x90, 40, 100).add(384, 0x80, 40, 64);
    s.add(96, 0xB0, 111, 0).add(0, 0x90, 50, 100).add(240, 0xC0, 7).add(240, 0x80, 50, 64).end();
}

// Note 40 before the loop; "loopStart" at 0.5 s, note 50 until 0.9 s, note 51 from 0.9 s
// sounding past "loopEnd" at 1.0 s (its note-off at 1.2 s); after the loop note 60 from 1.0 to
// 1.4 s; the end at 1.5 s.
void marked_loop(song &s)
{
    // The end mark is written in capitals, yet the expected messages still end the pass at 1.0 s,
    // so the player matches these marks whatever their case.
    s.add(0, 0x90, 40, 100).add(384, 0x80, 40, 64);
    s.add_long(96, text_meta(0x06, "loopStart")).add(0, 0x90, 50, 100).add(384, 0x80, 50, 64);
    s.add(0, 0x90, 51, 100).add_long(96, text_meta(0x06, "LOOPEND")).add(0, 0x90, 60, 100);
    s.add(192, 0x80, 51, 64).add(192, 0x80, 60, 64).end(96);
}

TEST(Loop, CountMarksAndChasedState)
{
    // For three passes of controller_111_loop, each pass of the loop takes 0.5 s (0.5 to 1.0 s).
    // Restarts therefore come at 1000 and 1500 ms, each opening with the chased program 5. For
    // marked_loop, note 51, still sounding at 1000 ms, gets a velocity-0 note-off. The last pass
    // is followed by the part after the loop, shifted by 0.5 s: note 60 at 1500 and note 51's own
    // note-off at 1.2 + 0.5 = 1.7 s.
    const loop_case cases[] = {
        {"the whole song twice: the second time follows the first without a gap",
         [](song &s) { s.note(0, 60, 480).note(0, 62, 480).end(); }, 2,
         {{0, {0x90, 60, 127}}, {500, {0x80, 60, 127}}, {500, {0x90, 62, 127}}, {1000, {0x80, 62, 127}},
          {1000, {0x90, 60, 127}}, {1500, {0x80, 60, 127}}, {1500, {0x90, 62, 127}}, {2000, {0x80, 62, 127}}}},
        {"played once: marks change nothing", controller_111_loop, 1,
         {{0, {0xC0, 5, 0}}, {0, {0x90, 40, 100}}, {400, {0x80, 40, 64}}, {500, {0xB0, 111, 0}},
          {500, {0x90, 50, 100}}, {750, {0xC0, 7, 0}}, {1000, {0x80, 50, 64}}}},
        {"controller 111 three times: program 5, set before the loop, is sent again at each restart",
         controller_111_loop, 3,
         {{0, {0xC0, 5, 0}}, {0, {0x90, 40, 100}}, {400, {0x80, 40, 64}}, {500, {0xB0, 111, 0}},
          {500, {0x90, 50, 100}}, {750, {0xC0, 7, 0}}, {1000, {0x80, 50, 64}},
          {1000, {0xC0, 5, 0}}, {1000, {0xB0, 111, 0}}, {1000, {0x90, 50, 100}}, {1250, {0xC0, 7, 0}},
          {1500, {0x80, 50, 64}},
          {1500, {0xC0, 5, 0}}, {1500, {0xB0, 111, 0}}, {1500, {0x90, 50, 100}}, {1750, {0xC0, 7, 0}},
          {2000, {0x80, 50, 64}}}},
        {"marked twice: the note sounding at the loop's end is turned off, then the part after it",
         marked_loop, 2,
         {{0, {0x90, 40, 100}}, {400, {0x80, 40, 64}}, {500, {0x90, 50, 100}}, {900, {0x80, 50, 64}},
          {900, {0x90, 51, 100}}, {1000, {0x80, 51, 0}},
          {1000, {0x90, 50, 100}}, {1400, {0x80, 50, 64}}, {1400, {0x90, 51, 100}},
          {1500, {0x90, 60, 100}}, {1700, {0x80, 51, 64}}, {1900, {0x80, 60, 64}}}},
    };
    for (const loop_case &c : cases) {
        SCOPED_TRACE(c.name);
        scripted_platform &p = scripted_reset(start_ms);
        song s;
        c.build(s);
        smf_playback request;
        smf_playback_init(&request);
        request.quiet = 1;
        request.loops = c.loops;
        EXPECT_EQ(scripted_play_with(&s.writer, &request), SMF_PLAY_END_OF_TRACK);
        EXPECT_EQ(sent_of(p), c.expected);
        // One open, one reset, one release and one close however many passes there are: a restart
        // does not reset the device.
        EXPECT_EQ(p.call_names(), "open reset release close");
    }
}

TEST(Loop, UntilStoppedKeepsItsTimingOverManyTurns)
{
    scripted_platform &p = scripted_reset(start_ms);
    song s;  // controllers in triplets: 166.67 ms apart, a turn of 833.33 ms
    s.add(0, 0xB0, 7, 1).add(160, 0xB0, 7, 2).add(160, 0xB0, 7, 3).add(160, 0xB0, 7, 4)
        .add(160, 0xB0, 7, 5).end(160);
    // 300 turns of five messages, after which the scripted device stops the playback.
    p.stop_after_messages = 5 * 300;
    smf_playback request;
    smf_playback_init(&request);
    request.quiet = 1;
    request.loops = 0;
    EXPECT_EQ(scripted_play_with(&s.writer, &request), SMF_PLAY_STOPPED);
    ASSERT_EQ(p.messages.size(), 5u * 300);
    for (size_t i = 0; i < p.messages.size(); ++i)
        ASSERT_EQ(p.message_ms(start_us)[i], static_cast<int64_t>(i) * 500 / 3) << "message " << i;
}

// A pass of a few microseconds (a tempo of 1 us a quarter note) would otherwise send its messages
// as fast as the processor allows; stretched to a millisecond, and slept rather than polled.
TEST(Loop, APassOfNextToNoLengthTakesAMillisecondAsleep)
{
    scripted_platform &p = scripted_reset(start_ms);
    song s;
    // With 1 us a quarter note, a pass of one tick takes next to no time.
    s.tempo(0, 1).add(0, 0x90, 60, 1).add(0, 0x80, 60, 0).end(1);
    // Two messages a pass, so the stop comes after 1000 passes.
    p.stop_after_messages = 2000;
    smf_playback request;
    smf_playback_init(&request);
    request.quiet = 1;
    request.loops = 0;
    EXPECT_EQ(scripted_play_with(&s.writer, &request), SMF_PLAY_STOPPED);
    const int64_t passes = 1000;
    // At least 999 ms for 1000 passes, a millisecond a pass. The third check keeps the total under
    // 1.5 s, so the stretching does not go far beyond a millisecond.
    EXPECT_GE(static_cast<int64_t>(p.now_us - start_us), (passes - 1) * 1000) << "a millisecond a pass";
    EXPECT_GE(p.count("sleep"), passes * 9 / 10) << "the passes slept, not polled";
    EXPECT_LT(p.now_us - start_us, uint64_t(passes) * 1000 * 3 / 2);
}

TEST(Loop, ASongThatTakesNoTimeIsPlayedOnce)
{
    scripted_platform &p = scripted_reset(start_ms);
    song s;
    s.add(0, 0x90, 60, 1).end();
    p.stop_after_messages = 10;  // a song looping without time passing would never end
    smf_playback request;
    smf_playback_init(&request);
    request.quiet = 1;
    request.loops = 0;
    // The playback ends on its own with one message rather than being stopped at ten, so a pass of
    // no time is not repeated.
    EXPECT_EQ(scripted_play_with(&s.writer, &request), SMF_PLAY_END_OF_TRACK);
    EXPECT_EQ(p.messages.size(), 1u);
}

// ---- Progress calls -------------------------------------------------------------------------------

struct progress_call {
    int64_t ms;       // on the clock, after the start
    double position;  // in seconds
    // Positions are doubles worked out from times, so they are compared within 1e-9, not exactly.
    bool operator==(const progress_call &o) const { return ms == o.ms && std::fabs(position - o.position) < 1e-9; }
};

std::ostream &operator<<(std::ostream &out, const progress_call &c)
{
    return out << c.ms << "@" << c.position;
}

// The callback's context is the scripted platform, which is needed for the clock, so the list of
// calls is reached through this pointer instead. It is set before each play.
std::vector<progress_call> *recorded_calls;

void record_progress(void *context, double position)
{
    recorded_calls->push_back({(static_cast<int64_t>(static_cast<scripted_platform *>(context)->now_us) -
                                static_cast<int64_t>(start_us)) / 1000, position});
}

TEST(Progress, EveryTenthOfASecondAtItsTimeOrRightAfterTheEventThatPassedIt)
{
    struct progress_case {
        const char *name;
        std::vector<std::pair<uint64_t, std::function<void(smf_player *)>>> calls;
        double tempo;
        std::vector<progress_call> expected;
    };
    // With a step of 100 ms the position is the seconds elapsed. With a step of 50 it rises by 0.1
    // every 50 ms: every_tenth(150, 800, 0.3, 50) gives 0.4 at 200 ms.
    auto every_tenth = [](int64_t from_ms, int64_t to_ms, double from_position, int64_t step_ms) {
        std::vector<progress_call> out;
        for (int64_t ms = from_ms; ms <= to_ms; ms += step_ms)
            out.push_back({ms, from_position + (ms - from_ms) / 1000.0 * 100.0 / step_ms});
        return out;
    };
    // Notes at 0, 0.25 s (right after it, no tenth is due: the next comes while waiting) and 1.6 s.
    std::vector<progress_call> plain = {{0, 0.0}, {100, 0.1}, {200, 0.2}};
    for (const progress_call &c : every_tenth(300, 1600, 0.3, 100)) plain.push_back(c);
    std::vector<progress_call> doubled = {{0, 0.0}, {50, 0.1}, {100, 0.2}};
    for (const progress_call &c : every_tenth(150, 800, 0.3, 50)) doubled.push_back(c);
    // A seek at 320 ms reports 1.25 at once. The next tenth, 1.3, is 50 ms later at 370, and from
    // there every 100 ms.
    std::vector<progress_call> seeking = {{0, 0.0}, {100, 0.1}, {200, 0.2}, {300, 0.3},
                                          {320, 1.25}, {370, 1.3}};
    for (const progress_call &c : every_tenth(470, 670, 1.4, 100)) seeking.push_back(c);
    // No call at the pause at 320 ms. The seek at 400 reports its target, the resume at 900
    // reports it again, and 1.3 follows 50 ms later.
    std::vector<progress_call> paused_seek = {{0, 0.0}, {100, 0.1}, {200, 0.2}, {300, 0.3},
                                              {400, 1.25}, {900, 1.25}, {950, 1.3}};
    for (const progress_call &c : every_tenth(1050, 1250, 1.4, 100)) paused_seek.push_back(c);
    const progress_case cases[] = {
        {"as written", {}, 1.0, plain},
        {"a seek while paused: its target at once, again when the move is made on resume",
         {{320, [](smf_player *h) { smf_player_pause(h); }},
          {400, [](smf_player *h) { smf_player_seek(h, 1.25); }},
          {900, [](smf_player *h) { smf_player_resume(h); }}}, 1.0, paused_seek},
        {"twice as fast: the same positions in half the time", {}, 2.0, doubled},
        {"a seek: at once with the target, then on from it",
         {{320, [](smf_player *h) { smf_player_seek(h, 1.25); }}}, 1.0, seeking},
    };
    for (const progress_case &c : cases) {
        SCOPED_TRACE(c.name);
        song s;
        // The notes fall at ticks 0, 240 and 1536, that is 0, 0.25 s and 1.6 s.
        s.add(0, 0x90, 60, 1).add(240, 0x90, 61, 1).add(1296, 0x90, 62, 1).end();
        controlled run(s);
        std::vector<progress_call> calls;
        recorded_calls = &calls;
        run.request.progress = record_progress;
        run.request.progress_context = &run.p;
        // Set on the player itself, not through the request, since the player already exists when
        // the case is built.
        smf_player_set_tempo(run.player, c.tempo);
        for (const auto &call : c.calls)
            run.at(call.first, call.second);
        EXPECT_EQ(run.play(s), SMF_PLAY_END_OF_TRACK);
        EXPECT_EQ(calls, c.expected);
    }
}

// ---- The player's answers -------------------------------------------------------------------------

TEST(Player, PositionEndingAndAnswers)
{
    song s;
    // 1920 ticks at 500000 us a quarter and 480 ticks are 2 s.
    s.note(0, 60, 1920).end();  // 2 s
    controlled run(s);
    std::vector<double> positions;
    auto look = [&positions](smf_player *h) { positions.push_back(smf_player_position(h)); };
    run.at(1234, look);
    run.at(1300, [](smf_player *h) {
        EXPECT_EQ(smf_player_pause(h), SMF_CONTROL_OK);
        EXPECT_EQ(smf_player_paused(h), 1);
        int ending = -1;
        // While paused and not ended, ended answers 0 and leaves the ending untouched, still -1.
        EXPECT_EQ(smf_player_ended(h, &ending), 0);
        EXPECT_EQ(ending, -1);
        EXPECT_EQ(smf_player_seek(h, std::nan("")), SMF_CONTROL_OUT_OF_RANGE);
    });
    run.at(2000, look);  // paused: where it paused
    run.at(2100, [](smf_player *h) { smf_player_seek(h, 0.5); });
    run.at(2200, look);  // the seek's target, still paused
    run.at(3000, [](smf_player *h) { smf_player_resume(h); });
    run.at(3100, look);
    EXPECT_EQ(run.play(s), SMF_PLAY_END_OF_TRACK);
    ASSERT_EQ(positions.size(), 4u);
    EXPECT_NEAR(positions[0], 1.234, 1e-9);
    EXPECT_NEAR(positions[1], 1.300, 1e-9);
    EXPECT_NEAR(positions[2], 0.5, 1e-9);
    // Resumed at 3000 ms from the seek target 0.5 s, the position 100 ms later is 0.6 s.
    EXPECT_NEAR(positions[3], 0.6, 1e-9);

    int ending = -1;
    // After play returns, the player reports how it ended, and wait returns the same ending
    // without blocking. Every control afterwards is refused with SMF_CONTROL_ENDED.
    EXPECT_EQ(smf_player_ended(run.player, &ending), 1);
    EXPECT_EQ(ending, SMF_PLAY_END_OF_TRACK);
    EXPECT_EQ(smf_player_wait(run.player), SMF_PLAY_END_OF_TRACK);
    EXPECT_NEAR(smf_player_position(run.player), 2.0, 1e-9);
    EXPECT_EQ(smf_player_paused(run.player), 0);
    EXPECT_EQ(smf_player_pause(run.player), SMF_CONTROL_ENDED);
    EXPECT_EQ(smf_player_seek(run.player, 1.0), SMF_CONTROL_ENDED);
    EXPECT_EQ(smf_player_set_tempo(run.player, 2.0), SMF_CONTROL_ENDED);

    // A null player is refused or answered with a neutral value by every call: position 0, tempo
    // 1.0, no ending. Stop and free on null are accepted.
    EXPECT_EQ(smf_player_pause(nullptr), SMF_CONTROL_NO_PLAYER);
    EXPECT_EQ(smf_player_resume(nullptr), SMF_CONTROL_NO_PLAYER);
    EXPECT_EQ(smf_player_seek(nullptr, 1.0), SMF_CONTROL_NO_PLAYER);
    EXPECT_EQ(smf_player_set_tempo(nullptr, 1.0), SMF_CONTROL_NO_PLAYER);
    EXPECT_EQ(smf_player_wait(nullptr), SMF_PLAY_NO_SONG);
    EXPECT_EQ(smf_player_ended(nullptr, nullptr), 0);
    EXPECT_EQ(smf_player_position(nullptr), 0.0);
    EXPECT_EQ(smf_player_tempo(nullptr), 1.0);
    smf_player_stop(nullptr);
    smf_player_free(nullptr);
    EXPECT_EQ(smf_player_start(nullptr, &run.request), nullptr);
    EXPECT_EQ(smf_player_start(&s.writer, nullptr), nullptr);
}

// On its own thread, with the registry's devices: a device that is not there.
TEST(Player, StartsOnAThreadOfItsOwnAndReportsHowItEnded)
{
    song s;
    s.note(0, 60, 480).end();
    smf_playback request;
    smf_playback_init(&request);
    request.quiet = 1;
    // An id meant to match no device the registry has, so the thread ends with SMF_PLAY_NO_DEVICE.
    request.device_id = 4000000;
    smf_player *player = smf_player_start(&s.writer, &request);
    ASSERT_NE(player, nullptr);
    EXPECT_EQ(smf_player_wait(player), SMF_PLAY_NO_DEVICE);
    // A second wait gives the same ending again.
    EXPECT_EQ(smf_player_wait(player), SMF_PLAY_NO_DEVICE);
    // The reason the open failed is written back into the caller's request.
    EXPECT_EQ(request.open_failure, SMF_DEVICE_NO_SUCH_DEVICE);
    smf_player_free(player);
}

// ---- Text events ----------------------------------------------------------------------------------

struct heard_text {
    int64_t ms;
    int type;
    std::string text;
    bool operator==(const heard_text &o) const { return ms == o.ms && type == o.type && text == o.text; }
};

std::ostream &operator<<(std::ostream &out, const heard_text &t)
{
    return out << t.ms << " " << t.type << " " << t.text;
}

void record_text(void *context, int type, const char *text, unsigned length)
{
    auto *heard = static_cast<std::vector<heard_text> *>(context);
    // The time is read from the scripted platform itself, since the context holds the list of
    // texts heard.
    heard->push_back({(static_cast<int64_t>(scripted().now_us) - static_cast<int64_t>(start_us)) / 1000, type,
                      std::string(text, length)});
}

TEST(Text, LyricsAndTextsAreReportedAtTheirTimesAsTheFileHoldsThem)
{
    scripted_platform &p = scripted_reset(start_ms);
    song s;
    const std::string shift_jis = "\x82\xa0\x82\xa2";  // two kana, as a Japanese file holds them
    // With the start at 0.5 s, "passed" at 0 comes before the start and is not reported. "@Ttitle"
    // at 480 ticks is reported at the start, at 0 ms.
    s.add_long(0, text_meta(0x05, "passed")).add_long(480, text_meta(0x01, "@Ttitle"));
    s.add_extra(480, 0xFF, 0x05, 3, {'l', 'a', '\\'});
    s.add_long(480, text_meta(0x05, shift_jis + " ")).add(0, 0x90, 60, 1);
    s.add_long(0, bytes{0xFF, 0x7F, 0x03, 1, 2, 3}).end();  // not a text: passed over
    smf_playback request;
    smf_playback_init(&request);
    request.quiet = 1;
    request.start = 0.5;
    std::vector<heard_text> heard;
    request.text = record_text;
    request.text_context = &heard;
    scripted_play_with(&s.writer, &request);
    EXPECT_EQ(heard, (std::vector<heard_text>{{0, 1, "@Ttitle"}, {500, 5, "la\\"}, {1000, 5, shift_jis + " "}}));
    // Only the note at 1.5 s reaches the device. Texts are reported through the callback, not
    // sent.
    EXPECT_EQ(p.messages.size(), 1u);
}

// ---- Song length -----------------------------------------------------------------------------------

TEST(SongLength, WhereItEndsAndItsLastMessage)
{
    struct length_case {
        const char *name;
        void (*build)(song &);
        double seconds;
        double last_event;
    };
    // Worked numbers for the demo song: 480 + 480 + 1920 ticks at 500000 us take 3.0 s. The 288
    // ticks after the tempo of 5000000 take 288 * 5000000 / 480 us, another 3.0 s: 6.0 in all. In
    // the text case, the last message is the note-off at 0.5 s, not the text at 1.0 s.
    const length_case cases[] = {
        {"nothing", [](song &) {}, 0.0, 0.0},
        {"the demo song's notes and tempo", [](song &s) {
             s.note(0, 60, 480).note(0, 62, 480).note(0, 64, 1920).tempo(0, 5000000);
             s.note(0, 60, 48).note(0, 62, 48).note(0, 64, 192).end();
         }, 6.0, 6.0},
        {"a text after the last note, then the end", [](song &s) {
             s.note(0, 60, 480).add_extra(480, 0xFF, 0x01, 1, {'x', 0, 0}).end(480);
         }, 1.5, 0.5},
        {"tempo changes; no end of track", [](song &s) {
             s.note(0, 60, 480).tempo(0, 1000000).note(0, 62, 480);
         }, 1.5, 1.5},
        {"events after the end of track are not played", [](song &s) {
             s.note(0, 60, 480).end(480).note(480, 62, 480);
         }, 1.0, 0.5},
    };
    for (const length_case &c : cases) {
        SCOPED_TRACE(c.name);
        song s;
        c.build(s);
        double last = -1.0;
        // last is written with the time of the last event played. A null pointer for it is
        // accepted and leaves the length the same.
        EXPECT_DOUBLE_EQ(smf_song_length(&s.writer, &last), c.seconds);
        EXPECT_DOUBLE_EQ(last, c.last_event);
        EXPECT_DOUBLE_EQ(smf_song_length(&s.writer, nullptr), c.seconds);
    }
    EXPECT_EQ(smf_song_length(nullptr, nullptr), 0.0);
}

}  // namespace
