// After a move (a start position, a seek either way, a loop's restart, the next song on the same
// device) the receiver must hold, at the first note, the state the song itself gives it when played
// from its start on a freshly reset receiver. Judged by a General MIDI receiver modelled here, apart
// from the player's own chase.
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "control.h"
#include "song_builder.h"

namespace {

constexpr uint64_t start_ms = 1000000;
constexpr uint64_t start_us = start_ms * 1000;

// What a General MIDI receiver holds: effective values, defaults included.
struct receiver {
    struct channel {
        std::array<int, 128> cc{};
        int program = 0;
        std::pair<int, int> program_bank{0, 0};
        int bend = 8192;
        // (registered, msb, lsb) -> (value msb, value lsb)
        std::map<std::tuple<bool, int, int>, std::pair<int, int>> parameters;
        bool nrpn_last = false;
        bool operator==(const channel &o) const
        {
            return cc == o.cc && program == o.program && program_bank == o.program_bank && bend == o.bend &&
                   parameters == o.parameters && nrpn_last == o.nrpn_last;
        }
    };
    std::array<channel, 16> ch;

    receiver() { reset(); }

    void reset()
    {
        for (channel &c : ch) {
            c = channel{};
            c.cc[7] = 100;
            c.cc[8] = c.cc[10] = 64;
            c.cc[11] = 127;
            c.cc[91] = 40;  // reverb send
            c.cc[98] = c.cc[99] = c.cc[100] = c.cc[101] = 127;
            c.parameters[{true, 0, 0}] = {2, 0};   // pitch-bend range
            c.parameters[{true, 0, 1}] = {64, 0};  // fine tuning
            c.parameters[{true, 0, 2}] = {64, 0};  // coarse tuning
        }
    }

    void take(const std::vector<uint8_t> &m)
    {
        if (m.empty())
            return;
        if (m[0] == 0xF0) {
            bool gm = m.size() >= 5 && m[1] == 0x7E && m[3] == 0x09;
            bool gs = m.size() >= 9 && m[1] == 0x41 && m[3] == 0x42 && m[5] == 0x40 && m[6] == 0x00 && m[7] == 0x7F;
            bool xg = m.size() >= 8 && m[1] == 0x43 && m[3] == 0x4C && m[6] == 0x7E;
            if (gm || gs || xg)
                reset();
            return;
        }
        channel &c = ch[m[0] & 0x0F];
        switch (m[0] & 0xF0) {
        case 0xC0: c.program = m[1]; c.program_bank = {c.cc[0], c.cc[32]}; break;
        case 0xE0: c.bend = m[1] | m[2] << 7; break;
        case 0xB0: controller(c, m[1], m[2]); break;
        default: break;
        }
    }

    static void controller(channel &c, int n, int v)
    {
        if (n == 121) {
            for (int k : {1, 64, 65, 66, 67}) c.cc[k] = 0;
            c.cc[11] = 127;
            c.cc[91] = 40;  // reverb send
            c.cc[98] = c.cc[99] = c.cc[100] = c.cc[101] = 127;
            c.bend = 8192;
            return;
        }
        if (n == 6 || n == 38) {
            bool nrpn = c.nrpn_last;
            int msb = c.cc[nrpn ? 99 : 101], lsb = c.cc[nrpn ? 98 : 100];
            if (!nrpn && msb == 127 && lsb == 127)
                return;
            auto &value = c.parameters[{!nrpn, msb, lsb}];
            (n == 6 ? value.first : value.second) = v;
            return;
        }
        if (n == 98 || n == 99) c.nrpn_last = true;
        if (n == 100 || n == 101) c.nrpn_last = false;
        if (n < 120) c.cc[n] = v;
    }
};

// The first difference between two receivers, or "" when they hold the same.
std::string difference(const receiver &got, const receiver &want)
{
    for (int c = 0; c < 16; ++c) {
        const receiver::channel &a = got.ch[c], &b = want.ch[c];
        std::string where = "channel " + std::to_string(c + 1) + ": ";
        for (int n = 0; n < 128; ++n)
            if (a.cc[n] != b.cc[n])
                return where + "controller " + std::to_string(n) + " is " + std::to_string(a.cc[n]) + ", not " + std::to_string(b.cc[n]);
        if (a.program != b.program || a.program_bank != b.program_bank)
            return where + "program " + std::to_string(a.program) + " (bank " + std::to_string(a.program_bank.first) + "/" +
                   std::to_string(a.program_bank.second) + "), not " + std::to_string(b.program) + " (bank " +
                   std::to_string(b.program_bank.first) + "/" + std::to_string(b.program_bank.second) + ")";
        if (a.bend != b.bend)
            return where + "bend " + std::to_string(a.bend) + ", not " + std::to_string(b.bend);
        if (a.parameters != b.parameters)
            return where + "parameters differ";
        if (a.nrpn_last != b.nrpn_last)
            return where + "the selection differs";
    }
    return "";
}

bool is_note_on(const std::vector<uint8_t> &m)
{
    return (m[0] & 0xF0) == 0x90 && m[2] > 0;
}

// The song's own messages in order with their times (ms), as a song builder holds them, tempo
// changes followed.
std::vector<std::pair<double, std::vector<uint8_t>>> song_messages(const song &s)
{
    std::vector<std::pair<double, std::vector<uint8_t>>> out;
    double ms = 0;
    double tempo = 500000;
    for (const smf_event &e : s.events) {
        ms += e.delta * tempo / 480000.0;
        if (e.status == 0xFF) {
            if (e.data1 == 0x2F) break;
            if (e.data1 == 0x51) tempo = e.extra[0] * 65536 + e.extra[1] * 256 + e.extra[2];
            continue;
        }
        if (e.status == 0xF0) {
            std::vector<uint8_t> m = {0xF0};
            for (uint32_t i = 3; i < e.length; ++i) m.push_back(e.extra[i - 3]);
            m.insert(m.begin() + 1, e.data2);
            out.push_back({ms, m});
            continue;
        }
        out.push_back({ms, {e.status, e.data1, e.data2}});
    }
    return out;
}

// The receiver's state at the song's first note at or after at_ms when the song plays from its start.
receiver reference_at(const song &s, double at_ms)
{
    receiver r;
    for (const auto &m : song_messages(s)) {
        if (m.first >= at_ms && is_note_on(m.second))
            break;
        r.take(m.second);
    }
    return r;
}

// The receiver's state at the device's first note-on at or after message index from.
receiver device_at(const scripted_platform &p, size_t from, size_t *note_index = nullptr)
{
    receiver r;
    for (size_t i = 0; i < p.messages.size(); ++i) {
        if (i >= from && is_note_on(p.messages[i].bytes)) {
            if (note_index) *note_index = i;
            return r;
        }
        r.take(p.messages[i].bytes);
    }
    ADD_FAILURE() << "no note after the move";
    return r;
}

receiver device_end(const scripted_platform &p)
{
    receiver r;
    for (const scripted_message &m : p.messages) r.take(m.bytes);
    return r;
}

receiver reference_end(const song &s)
{
    receiver r;
    for (const auto &m : song_messages(s)) r.take(m.second);
    return r;
}

// Songs of two notes a beat (480 ticks, 0.5 s) apart at 1.0 s and 2.0 s, with set-up before each.
void bank_and_program(song &s)
{
    s.add(0, 0xB0, 0, 1).add(0, 0xB0, 32, 2).add(0, 0xC0, 5).add(0, 0xB0, 0, 3);  // bank moved after the program
    s.add(0, 0xB2, 7, 30).add(0, 0xB2, 10, 20).add(0, 0xE2, 0, 90).add(0, 0xB2, 1, 70);
    s.note(960, 60, 240);
    s.add(240, 0xC0, 9).add(0, 0xB2, 7, 110).add(0, 0xE2, 0, 10).add(0, 0xB2, 91, 55);
    s.note(480, 62, 240).end(240);
}

void parameters(song &s)
{
    // Bend range 12 on channel 1, an NRPN on channel 4, then RPN 0/1 selected last on channel 1.
    s.add(0, 0xB0, 101, 0).add(0, 0xB0, 100, 0).add(0, 0xB0, 6, 12).add(0, 0xB0, 38, 0);
    s.add(0, 0xB3, 99, 1).add(0, 0xB3, 98, 8).add(0, 0xB3, 6, 40);
    s.add(0, 0xB0, 101, 0).add(0, 0xB0, 100, 1);
    s.note(960, 60, 240);
    s.add(240, 0xB0, 101, 0).add(0, 0xB0, 100, 0).add(0, 0xB0, 6, 24);  // bend range 24 later
    s.note(480, 62, 240);
    s.add(0, 0xB0, 6, 70);  // data entry after the point: into the parameter the song selected
    s.end(240);
}

void gm_reset_in_the_song(song &s)
{
    s.add(0, 0xB0, 7, 50).add(0, 0xB0, 1, 100).add(0, 0xC1, 33).add(0, 0xE0, 0, 100);  // modulation: not set again
    s.add_long(480, {0xF0, 0x05, 0x7E, 0x7F, 0x09, 0x01, 0xF7});
    s.add(0, 0xB0, 10, 20);
    s.note(480, 60, 240);
    s.add(240, 0xB0, 7, 90).add(0, 0xC1, 40).add(0, 0xE0, 0, 20);
    s.note(480, 62, 240).end(240);
}

void reset_all_controllers(song &s)
{
    s.add(0, 0xB0, 1, 100).add(0, 0xB0, 11, 30).add(0, 0xB0, 7, 60).add(0, 0xE0, 5, 90);
    s.add(480, 0xB0, 121, 0).add(0, 0xB0, 1, 20);
    s.note(480, 60, 240);
    s.add(240, 0xB0, 11, 80).add(0, 0xE0, 0, 30);
    s.note(480, 62, 240).end(240);
}

struct move_case {
    const char *name;
    void (*build)(song &);
    // How the move is made: a start position, or calls on the player at clock times (ms).
    double start;
    std::vector<std::pair<uint64_t, double>> seeks;  // (when, to)
    int loops;
    double point_ms;  // where the song is compared: its first note at or after this time
};

const move_case move_cases[] = {
    {"start in the middle: bank, program, bank after it", bank_and_program, 1.6, {}, 1, 1500},
    {"seek back past later settings", bank_and_program, 0, {{1800, 0.9}}, 1, 900},
    {"seek ahead", bank_and_program, 0, {{200, 1.4}}, 1, 1400},
    {"start with registered and non-registered parameters", parameters, 1.6, {}, 1, 1500},
    {"seek back over a later bend range", parameters, 0, {{1800, 0.6}}, 1, 600},
    {"start past a GM reset in the song", gm_reset_in_the_song, 1.6, {}, 1, 1500},
    {"seek back before a GM reset", gm_reset_in_the_song, 0, {{1800, 0.2}}, 1, 200},
    {"start past Reset All Controllers", reset_all_controllers, 1.6, {}, 1, 1500},
};

TEST(Chase, StateAfterAMoveIsTheSongsOwn)
{
    for (const move_case &c : move_cases) {
        SCOPED_TRACE(c.name);
        song s;
        c.build(s);
        scripted_platform &p = scripted_reset(start_ms);
        smf_playback request;
        smf_playback_init(&request);
        request.quiet = 1;
        request.start = c.start;
        request.loops = c.loops;
        smf_player *player = smf::player_create(&s.writer, &request);
        size_t moved_at = 0;  // messages before the (last) move
        for (const auto &seek : c.seeks) {
            double to = seek.second;
            scripted_platform *platform = &p;
            p.calls_at_us.emplace(start_us + seek.first * 1000, [player, to, platform, &moved_at] {
                moved_at = platform->messages.size();
                smf_player_seek(player, to);
            });
        }
        EXPECT_EQ(scripted_play_controlled(&s.writer, &request, player), SMF_PLAY_END_OF_TRACK);
        smf_player_free(player);
        EXPECT_EQ(difference(device_at(p, moved_at), reference_at(s, c.point_ms)), "") << "at the first note after the move";
        EXPECT_EQ(difference(device_end(p), reference_end(s)), "") << "at the end";
    }
}

TEST(Chase, ALoopsRestartAndTheNextSongStartFromTheSongsOwnState)
{
    // The loop's second pass starts with the state of the song's start, not of its end.
    song s;
    bank_and_program(s);
    scripted_platform &p = scripted_reset(start_ms);
    smf_playback request;
    smf_playback_init(&request);
    request.quiet = 1;
    request.loops = 2;
    EXPECT_EQ(scripted_play_with(&s.writer, &request), SMF_PLAY_END_OF_TRACK);
    size_t half = 0;
    for (size_t i = 0, notes = 0; i < p.messages.size(); ++i)
        if (is_note_on(p.messages[i].bytes) && ++notes == 2) half = i + 1;
    EXPECT_EQ(difference(device_at(p, half), reference_at(s, 0)), "") << "the second pass";

    // The next song on the same device, as smfplay plays its second file: what the first one set
    // and the second does not goes back to the defaults.
    song next;
    next.add(0, 0xB2, 10, 100).note(0, 60, 480).end();
    smf_playback_init(&request);
    request.quiet = 1;
    request.reset_state = 1;
    size_t first_song = p.messages.size();
    EXPECT_EQ(scripted_play_with(&next.writer, &request), SMF_PLAY_END_OF_TRACK);
    EXPECT_EQ(difference(device_at(p, first_song), reference_at(next, 0)), "") << "the next song";
}

TEST(Chase, AStartAfterManyBendsSendsOnlyTheLast)
{
    song s;
    s.add(0, 0xB0, 7, 90);
    for (int i = 0; i < 40001; ++i)
        s.add(1, 0xE0, static_cast<uint8_t>(i & 0x7F), static_cast<uint8_t>((i >> 7) & 0x7F));
    s.note(480, 60, 480).end();  // at 42.17 s
    scripted_platform &p = scripted_reset(start_ms);
    smf_playback request;
    smf_playback_init(&request);
    request.quiet = 1;
    request.start = 42.0;  // the bends take 40,001 ticks at 500000 us a quarter: 41.67 s
    EXPECT_EQ(scripted_play_with(&s.writer, &request), SMF_PLAY_END_OF_TRACK);
    size_t first_note = 0;
    EXPECT_EQ(difference(device_at(p, 0, &first_note), reference_at(s, 41000)), "");
    EXPECT_LE(first_note, 2u) << "the volume and the last bend, nothing more";
}

TEST(Chase, AStartOfZeroSendsOnlyTheSong)
{
    song s;
    bank_and_program(s);
    scripted_platform &p = scripted_reset(start_ms);
    smf_playback request;
    smf_playback_init(&request);
    request.quiet = 1;
    EXPECT_EQ(scripted_play_with(&s.writer, &request), SMF_PLAY_END_OF_TRACK);
    std::vector<std::vector<uint8_t>> sent, own;
    for (const scripted_message &m : p.messages) sent.push_back(m.bytes);
    for (const auto &m : song_messages(s)) own.push_back(m.second);
    EXPECT_EQ(sent, own);
}

}  // namespace
