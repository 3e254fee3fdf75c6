// Practice controls seen through the public calls on the scripted clock: transposed notes with the
// percussion untouched, a transpose or a mute while notes sound leaving none hanging, a muted
// channel's controllers still sent, and an A-B section's passes with their count-in and tempo.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

#include "scripted_player.h"
#include "song_builder.h"

namespace {

constexpr uint64_t start_ms = 1000000;
constexpr uint64_t start_us = start_ms * 1000;

// A short message as the device got it: clock milliseconds after the start, and its bytes.
struct heard {
    int64_t ms;
    int status, data1, data2;
    bool operator==(const heard &o) const
    {
        return ms == o.ms && status == o.status && data1 == o.data1 && data2 == o.data2;
    }
};

std::ostream &operator<<(std::ostream &out, const heard &h)
{
    return out << h.ms << ":" << std::hex << h.status << std::dec << "/" << h.data1 << "/" << h.data2;
}

std::vector<heard> short_messages(const scripted_platform &p)
{
    std::vector<heard> out;
    for (const scripted_message &m : p.messages)
        if (!m.is_long && m.bytes.size() == 3)
            out.push_back({(static_cast<int64_t>(m.at_us) - static_cast<int64_t>(start_us)) / 1000, m.bytes[0],
                           m.bytes[1], m.bytes[2]});
    return out;
}

bool is_note_on(const heard &h) { return (h.status & 0xF0) == 0x90 && h.data2 > 0; }
bool is_note_off(const heard &h) { return (h.status & 0xF0) == 0x80 || ((h.status & 0xF0) == 0x90 && h.data2 == 0); }

std::vector<heard> note_ons(const scripted_platform &p)
{
    std::vector<heard> out;
    for (const heard &h : short_messages(p))
        if (is_note_on(h))
            out.push_back(h);
    return out;
}

// The notes the device was left sounding: each note-on not followed by its note-off.
std::set<std::pair<int, int>> left_sounding(const scripted_platform &p)
{
    std::set<std::pair<int, int>> sounding;
    for (const heard &h : short_messages(p)) {
        if (is_note_on(h))
            sounding.insert({h.status & 0x0F, h.data1});
        else if (is_note_off(h))
            sounding.erase({h.status & 0x0F, h.data1});
    }
    return sounding;
}

smf_playback quiet_request()
{
    smf_playback request;
    smf_playback_init(&request);
    request.quiet = 1;
    return request;
}

// Plays s under a player that set first prepares, with the calls at their milliseconds.
template <typename Setup>
int play_practised(song &s, Setup set_first, std::vector<std::pair<uint64_t, std::function<void(smf_player *)>>> later = {})
{
    smf_playback request = quiet_request();
    smf_player *player = scripted_player(&s.writer, &request);
    EXPECT_NE(player, nullptr);
    set_first(player);
    for (auto &call : later) {
        auto action = call.second;
        scripted().calls_at_us.emplace(start_us + call.first * 1000, [player, action] { action(player); });
    }
    int ending = scripted_play_controlled(&s.writer, &request, player);
    smf_player_free(player);
    return ending;
}

// ---- Transpose -----------------------------------------------------------------------------------

// Channel 1 plays key 60 and key 120, channel 10 key 36, channel 2 key 5, each from 0 to 100
// ticks; the ones moved outside 0..127 are sent neither on nor off, the percussion never moves.
TEST(Transpose, MovesEveryChannelButPercussionAndDropsNotesMovedOutOfRange)
{
    const struct {
        int semitones;
        std::vector<std::pair<int, int>> keys;  // (status low nibble, key) of the note-ons, in order
    } cases[] = {
        {12, {{0, 72}, {9, 36}, {1, 17}}},
        {-12, {{0, 48}, {0, 108}, {9, 36}}},
        {0, {{0, 60}, {0, 120}, {9, 36}, {1, 5}}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE("transpose " + std::to_string(c.semitones));
        scripted_platform &p = scripted_reset(start_ms);
        song s;
        s.add(0, 0x90, 60, 100).add(0, 0x90, 120, 100).add(0, 0x99, 36, 100).add(0, 0x91, 5, 100);
        s.add(100, 0x80, 60, 0).add(0, 0x80, 120, 0).add(0, 0x89, 36, 0).add(0, 0x81, 5, 0).end();
        EXPECT_EQ(play_practised(s, [&](smf_player *h) { EXPECT_EQ(smf_player_set_transpose(h, c.semitones), SMF_CONTROL_OK); }),
                  SMF_PLAY_END_OF_TRACK);
        std::vector<std::pair<int, int>> keys;
        for (const heard &h : note_ons(p))
            keys.push_back({h.status & 0x0F, h.data1});
        EXPECT_EQ(keys, c.keys);
        EXPECT_TRUE(left_sounding(p).empty());
        // Every note-off the device got ends a note it sounds: none went to a key never struck.
        size_t offs = 0;
        for (const heard &h : short_messages(p))
            offs += is_note_off(h) ? 1 : 0;
        EXPECT_EQ(offs, c.keys.size());
    }
}

TEST(Transpose, RefusesMoreThanTwoOctaves)
{
    song s = demo_song();
    smf_playback request = quiet_request();
    smf_player *player = scripted_player(&s.writer, &request);
    EXPECT_EQ(smf_player_set_transpose(player, 25), SMF_CONTROL_OUT_OF_RANGE);
    EXPECT_EQ(smf_player_set_transpose(player, -25), SMF_CONTROL_OUT_OF_RANGE);
    EXPECT_EQ(smf_player_set_transpose(player, -24), SMF_CONTROL_OK);
    EXPECT_EQ(smf_player_set_transpose(nullptr, 0), SMF_CONTROL_NO_PLAYER);
    smf_player_free(player);
}

// A held chord (keys 60 and 64 from 0 to 1 s) and a drum: a change at 300 ms ends the two notes
// at once; their own note-offs, moved by the new amount, find nothing; the notes after the
// change come moved; nothing is left sounding.
TEST(Transpose, AChangeWhileNotesSoundLeavesNoneHanging)
{
    scripted_platform &p = scripted_reset(start_ms);
    song s;
    s.add(0, 0x90, 60, 100).add(0, 0x90, 64, 100).add(0, 0x99, 42, 100);
    s.add(960, 0x80, 60, 0).add(0, 0x80, 64, 0).add(0, 0x89, 42, 0).note(0, 67, 96).end();
    EXPECT_EQ(play_practised(s, [](smf_player *) {}, {{300, [](smf_player *h) { smf_player_set_transpose(h, 2); }}}),
              SMF_PLAY_END_OF_TRACK);
    std::vector<heard> got = short_messages(p);
    std::vector<heard> at_change;
    for (const heard &h : got)
        if (h.ms == 300)
            at_change.push_back(h);
    EXPECT_EQ(at_change, (std::vector<heard>{{300, 0x80, 60, 0}, {300, 0x80, 64, 0}}));
    EXPECT_EQ(note_ons(p).back(), (heard{1000, 0x90, 69, 127}));
    EXPECT_TRUE(left_sounding(p).empty());
}

// ---- Channel mask --------------------------------------------------------------------------------

// Channel 1: volume, program, a note from 0 to 500 ms, a bend at 200 ms, a note at 600 ms;
// channel 3 a note at 600 ms. With channel 1 muted from the start or from 100 ms (its note
// sounding), channel 1 sends no note-on after the mute, ends the one sounding at once, and every
// controller, program and bend of the song still goes.
TEST(ChannelMask, AMutedChannelKeepsItsControllers)
{
    const struct {
        const char *name;
        bool from_start;
        std::vector<heard> channel_1;
    } cases[] = {
        {"muted from the start", true,
         {{0, 0xB0, 7, 90}, {0, 0xC0, 5, 0}, {200, 0xE0, 0, 80}, {700, 0xB0, 10, 20}}},
        {"muted while its note sounds", false,
         {{0, 0xB0, 7, 90}, {0, 0xC0, 5, 0}, {0, 0x90, 60, 100}, {100, 0x80, 60, 0}, {200, 0xE0, 0, 80},
          {700, 0xB0, 10, 20}}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        scripted_platform &p = scripted_reset(start_ms);
        song s;
        s.add(0, 0xB0, 7, 90).add(0, 0xC0, 5, 0).add(0, 0x90, 60, 100).add(192, 0xE0, 0, 80);
        s.add(288, 0x80, 60, 0).add(96, 0x90, 62, 100).add(0, 0x92, 50, 100).add(96, 0xB0, 10, 20);
        s.add(0, 0x80, 62, 0).add(0, 0x82, 50, 0).end();
        const unsigned mask = 0xFFFF & ~1u;
        auto mute = [mask](smf_player *h) { EXPECT_EQ(smf_player_set_channel_mask(h, mask), SMF_CONTROL_OK); };
        if (c.from_start)
            play_practised(s, mute);
        else
            play_practised(s, [](smf_player *) {}, {{100, mute}});
        std::vector<heard> channel_1, channel_3;
        for (const heard &h : short_messages(p))
            ((h.status & 0x0F) == 0 ? channel_1 : channel_3).push_back(h);
        EXPECT_EQ(channel_1, c.channel_1);
        EXPECT_EQ(channel_3, (std::vector<heard>{{600, 0x92, 50, 100}, {700, 0x82, 50, 0}}));
    }
}

// ---- Volume --------------------------------------------------------------------------------------

// Channel 1's volume 100 at the start and 40 at 500 ms, a note at 600 ms: every volume controller
// sent is scaled, the chase's at a start position too, and none passes 127.
TEST(Volume, ScalesEveryVolumeControllerSent)
{
    const struct {
        int percent;
        double start;
        std::vector<heard> volumes;
    } cases[] = {
        {50, 0.0, {{0, 0xB0, 7, 50}, {500, 0xB0, 7, 20}}},
        {200, 0.0, {{0, 0xB0, 7, 127}, {500, 0xB0, 7, 80}}},
        {50, 0.55, {{0, 0xB0, 7, 20}}},
        {0, 0.0, {{0, 0xB0, 7, 0}, {500, 0xB0, 7, 0}}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::to_string(c.percent) + "% from " + std::to_string(c.start));
        scripted_platform &p = scripted_reset(start_ms);
        song s;
        s.add(0, 0xB0, 7, 100).add(480, 0xB0, 7, 40).note(96, 60, 96).end();
        smf_playback request = quiet_request();
        request.start = c.start;
        smf_practice practice;
        smf_practice_init(&practice);
        practice.volume = c.percent;
        smf_player *player = scripted_player_with(&s.writer, &request, practice);
        ASSERT_NE(player, nullptr);
        EXPECT_EQ(scripted_play_controlled(&s.writer, &request, player), SMF_PLAY_END_OF_TRACK);
        smf_player_free(player);
        std::vector<heard> volumes;
        for (const heard &h : short_messages(p))
            if (h.status == 0xB0 && h.data1 == 7)
                volumes.push_back(h);
        EXPECT_EQ(volumes, c.volumes);
    }
}

// ---- An A-B section -----------------------------------------------------------------------------

// Note i (key 40 + i) at i x 500 ms for 100 ms, i from 0 to 7, at 120 beats a minute; the
// section from 1.0 to 2.0 s (keys 42 and 43).
void half_second_notes(song &s, int signature_denominator_power)
{
    if (signature_denominator_power >= 0)
        s.add_long(0, {0xFF, 0x58, 4, 6, static_cast<uint8_t>(signature_denominator_power), 24, 8});
    for (uint8_t i = 0; i < 8; ++i)
        s.note(i == 0 ? 0 : 384, static_cast<uint8_t>(40 + i), 96);
    s.end();
}

smf_section section_of(double a, double b, int passes, int count_in, double step, double max)
{
    smf_section section;
    smf_section_init(&section);
    section.a = a;
    section.b = b;
    section.passes = passes;
    section.count_in = count_in;
    section.tempo_step = step;
    section.tempo_max = max;
    return section;
}

// Three passes, two clicks before each, from tempo 1 up by 0.5 a pass to at most 1.75: the
// clicks a beat apart at the pass's tempo, the pass a beat after the last click, and nothing
// after B once the passes are done.
TEST(Section, PassesWithCountInAndRisingTempo)
{
    const struct {
        const char *name;
        int power;           // the time signature's denominator, as a power of 2; -1: none
        double beat_ms;      // at tempo 1
        uint64_t third_pass_ms;  // a moment in the third pass
    } cases[] = {{"no time signature: quarter notes", -1, 500, 4400}, {"6/8: eighth notes", 3, 250, 3300}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        scripted_platform &p = scripted_reset(start_ms);
        song s;
        half_second_notes(s, c.power);
        smf_section section = section_of(1.0, 2.0, 3, 2, 0.5, 1.75);
        double tempo_after = 0;
        EXPECT_EQ(play_practised(s, [&](smf_player *h) { EXPECT_EQ(smf_player_set_section(h, &section), SMF_CONTROL_OK); },
                                 {{c.third_pass_ms, [&](smf_player *h) { tempo_after = smf_player_tempo(h); }}}),
                  SMF_PLAY_END_OF_TRACK);
        std::vector<heard> expected;
        double at = 0;
        for (double scale : {1.0, 1.5, 1.75}) {
            double beat = c.beat_ms / scale;
            expected.push_back({static_cast<int64_t>(at), 0x99, 37, 100});
            expected.push_back({static_cast<int64_t>(at + beat), 0x99, 37, 100});
            at += 2 * beat;
            expected.push_back({static_cast<int64_t>(at), 0x90, 42, 127});
            expected.push_back({static_cast<int64_t>(at + 500 / scale), 0x90, 43, 127});
            at += 1000 / scale;
        }
        std::vector<heard> got = note_ons(p);
        ASSERT_EQ(got.size(), expected.size());
        for (size_t i = 0; i < got.size(); ++i) {
            SCOPED_TRACE("note-on " + std::to_string(i));
            EXPECT_EQ(got[i].status, expected[i].status);
            EXPECT_EQ(got[i].data1, expected[i].data1);
            EXPECT_NEAR(static_cast<double>(got[i].ms), static_cast<double>(expected[i].ms), 1.0);
        }
        EXPECT_DOUBLE_EQ(tempo_after, 1.75);
        EXPECT_TRUE(left_sounding(p).count({0, 43}) == 0);
    }
}

// A section set while the song plays before it moves there at once and counts in; values
// outside their ranges are refused and change nothing.
TEST(Section, SetWhilePlayingMovesToItsStart)
{
    scripted_platform &p = scripted_reset(start_ms);
    song s;
    half_second_notes(s, -1);
    smf_section section = section_of(2.5, 3.0, 1, 1, 0, 4);
    play_practised(s, [](smf_player *) {}, {{200, [&](smf_player *h) {
        smf_section bad = section_of(2.5, 3.0, 1, 33, 0, 4);
        EXPECT_EQ(smf_player_set_section(h, &bad), SMF_CONTROL_OUT_OF_RANGE);
        bad = section_of(-1, 3.0, 1, 1, 0, 4);
        EXPECT_EQ(smf_player_set_section(h, &bad), SMF_CONTROL_OUT_OF_RANGE);
        EXPECT_EQ(smf_player_set_section(h, &section), SMF_CONTROL_OK);
    }}});
    std::vector<heard> got = note_ons(p);
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[0], (heard{0, 0x90, 40, 127}));
    EXPECT_EQ(got[1], (heard{200, 0x99, 37, 100}));
    EXPECT_EQ(got[2], (heard{700, 0x90, 45, 127}));
    EXPECT_TRUE(left_sounding(p).count({0, 40}) == 0);
}

// One that holds the position plays on from there (no move, no count-in) to B, then from A.
TEST(Section, SetAroundThePositionPlaysOn)
{
    scripted_platform &p = scripted_reset(start_ms);
    song s;
    half_second_notes(s, -1);
    smf_section section = section_of(0.0, 1.0, 2, 1, 0, 4);
    play_practised(s, [](smf_player *) {}, {{700, [&](smf_player *h) { smf_player_set_section(h, &section); }}});
    std::vector<heard> got = note_ons(p);
    EXPECT_EQ(got, (std::vector<heard>{{0, 0x90, 40, 127}, {500, 0x90, 41, 127}, {1000, 0x99, 37, 100},
                                       {1500, 0x90, 40, 127}, {2000, 0x90, 41, 127}}));
}

}  // namespace
