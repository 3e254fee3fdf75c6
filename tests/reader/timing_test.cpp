// Divisions other than 480 ticks a quarter note: every event due within 1 ms of its exact time in
// the file over a whole song with tempo changes, never early, as the player schedules the list.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <vector>

#include "smf_reader.h"
#include "song_bytes.h"

namespace {

struct division_case {
    uint16_t division;
    const char *what;
};

// A song of 25 minutes or so: a tempo track that changes tempo at odd moments, and a track of
// 2000 notes with uneven gaps. Returns the file; times gets each note event's exact time in ms.
bytes long_song(uint16_t division, std::vector<double> *times)
{
    uint32_t seed = 12345;
    auto next = [&seed](uint32_t below) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 8) % below;
    };
    bool smpte = division & 0x8000;
    // ticks that make a beat's worth of gap, or a second's
    uint32_t quarter = smpte ? uint32_t(-static_cast<int8_t>(division >> 8)) * (division & 0xFF) : division;

    std::map<uint64_t, uint32_t> tempo_at{{0, 500000}};
    bytes tempo_track;
    uint64_t tick = 0, last = 0;
    for (int i = 0; i < 60; ++i) {
        tick += next(quarter * 40) + 1;
        uint32_t tempo = 200000 + next(1300000);
        if (i == 7) tempo = 333333;
        tempo_at[tick] = tempo;
        tempo_track = join({tempo_track, quantity(static_cast<uint32_t>(tick - last)),
                            {0xFF, 0x51, 0x03, uint8_t(tempo >> 16), uint8_t(tempo >> 8), uint8_t(tempo)}});
        last = tick;
    }
    tempo_track = join({tempo_track, hex_bytes("00 FF 2F 00")});

    bytes notes;
    std::vector<uint64_t> ticks;
    tick = 0;
    for (int i = 0; i < 2000; ++i) {
        uint32_t gap = next(quarter * 3);
        tick += gap;
        ticks.push_back(tick);
        notes = join({notes, quantity(gap), {uint8_t(i % 2 ? 0x80 : 0x90), uint8_t(40 + i % 40), 64}});
    }
    notes = join({notes, hex_bytes("00 FF 2F 00")});

    // The exact times, in floating point and by a route of their own: segment by segment.
    for (uint64_t t : ticks) {
        double us = 0;
        if (smpte) {
            int frames = -static_cast<int8_t>(division >> 8);
            double fps = frames == 29 ? 30000.0 / 1001.0 : frames;
            us = t * 1e6 / (fps * (division & 0xFF));
        } else {
            uint64_t from = 0;
            uint32_t tempo = 500000;
            for (const auto &change : tempo_at) {
                if (change.first >= t) break;
                us += double(change.first - from) * tempo / division;
                from = change.first;
                tempo = change.second;
            }
            us += double(t - from) * tempo / division;
        }
        times->push_back(us / 1000.0);
    }
    return join({header(1, 2, division), track(tempo_track), track(notes)});
}

TEST(LoaderTiming, EveryEventIsDueWithinAMillisecondOfItsExactTime)
{
    const division_case cases[] = {
        {480, "480 ticks a quarter"}, {96, "96 ticks a quarter"}, {384, "384 ticks a quarter"},
        {960, "960 ticks a quarter"}, {1000, "1000 ticks a quarter"}, {7, "7 ticks a quarter"},
        {smpte(24, 4), "SMPTE 24 x 4"}, {smpte(25, 40), "SMPTE 25 x 40"},
        {smpte(29, 80), "SMPTE 29.97 x 80"}, {smpte(30, 100), "SMPTE 30 x 100"},
        {smpte(29, 255), "SMPTE 29.97 x 255"},
    };
    for (const division_case &c : cases) {
        std::vector<double> exact;
        bytes file = long_song(c.division, &exact);
        char message[256];
        smf_writer *list = smf_song_load_bytes(file.data(), file.size(), "timing.mid", message, sizeof message);
        ASSERT_NE(list, nullptr) << c.what << ": " << message;
        std::vector<int64_t> due = due_ms_of(list);
        size_t note = 0, index = 0;
        double worst = 0;
        for (const smf_event *e = list->head; e; e = e->next, ++index) {
            if (e->status >= 0xF0) continue;
            ASSERT_LT(note, exact.size()) << c.what;
            double behind = exact[note] - static_cast<double>(due[index]);
            EXPECT_GT(behind, -1e-6) << c.what << ": note " << note << " early";
            EXPECT_LT(behind, 1.0) << c.what << ": note " << note << " late";
            if (behind > worst) worst = behind;
            ++note;
        }
        EXPECT_EQ(note, exact.size()) << c.what;
        EXPECT_GT(exact.back(), 20 * 60 * 1000.0) << c.what << ": the song is long enough to drift";
        smf_close(list);
    }
}

TEST(LoaderTiming, FormatTwoTracksKeepTheirOwnTempoMaps)
{
    // 1000 ticks a quarter. Track 1 at tempo 250000: its note at 1000 ticks is due at 250 ms, and
    // the track ends there. Track 2, at the default tempo again: 1000 ticks later is 750 ms.
    bytes file = join({header(2, 2, 1000), track("00 FF 51 03 03 D0 90 87 68 90 3C 40 00 FF 2F 00"),
                       track("87 68 90 3E 40 00 FF 2F 00")});
    for (uint16_t division : {uint16_t(1000), uint16_t(240)}) {
        file[13] = uint8_t(division);
        file[12] = uint8_t(division >> 8);
        smf_writer *list = smf_song_load_bytes(file.data(), file.size(), "two.mid", nullptr, 0);
        ASSERT_NE(list, nullptr);
        std::vector<int64_t> due = due_ms_of(list), notes;
        size_t i = 0;
        for (const smf_event *e = list->head; e; e = e->next, ++i)
            if (e->status == 0x90) notes.push_back(due[i]);
        double scale = 1000.0 / division;  // at 240 ticks a quarter the same ticks last longer
        EXPECT_EQ(notes, (std::vector<int64_t>{int64_t(250 * scale), int64_t(750 * scale)})) << division;
        smf_close(list);
    }
}

// The due time of the list's last record (its end of track), at 500000 us a quarter note.
int64_t end_ms(const bytes &file)
{
    char message[256];
    smf_writer *list = smf_song_load_bytes(file.data(), file.size(), "end.mid", message, sizeof message);
    EXPECT_NE(list, nullptr) << message;
    if (!list) return -1;
    int64_t end = due_ms_of(list).back();
    EXPECT_EQ(list->tail->status, 0xFF);
    EXPECT_EQ(list->tail->data1, 0x2F);
    smf_close(list);
    return end;
}

// A format 1 song ends when its last track ends, whichever that is and wherever it lies in the
// file: a trailing rest that only a track's end of track holds is part of the song.
TEST(LoaderTiming, AFormatOneSongEndsWithTheLatestEndOfTrackOfAnyTrack)
{
    for (uint16_t division : {uint16_t(480), uint16_t(1000)}) {
        uint32_t quarter = division;
        bytes notes = track(join({hex_bytes("00 90 3C 40"), quantity(quarter), hex_bytes("80 3C 00 00 FF 2F 00")}));
        bytes rest = track(join({quantity(quarter * 7), hex_bytes("FF 2F 00")}));  // 3.5 s of nothing
        bytes late_end = track(join({hex_bytes("00 91 40 40"), quantity(quarter), hex_bytes("81 40 00"),
                                     quantity(quarter * 5), hex_bytes("FF 2F 00")}));  // 3 s
        bytes tempo = track("00 FF 58 04 04 02 18 08 00 FF 2F 00");
        const struct {
            const char *what;
            bytes file;
            int64_t end_ms;
        } cases[] = {
            {"a rest-only track last", join({header(1, 2, division), notes, rest}), 3500},
            {"a rest-only track first", join({header(1, 2, division), rest, notes}), 3500},
            {"a rest-only track between", join({header(1, 3, division), notes, rest, tempo}), 3500},
            {"a rest after the notes, in the first track", join({header(1, 3, division), late_end, notes, tempo}), 3000},
            {"a rest after the notes, in the last track", join({header(1, 3, division), tempo, notes, late_end}), 3000},
        };
        for (const auto &c : cases) EXPECT_EQ(end_ms(c.file), c.end_ms) << c.what << ", division " << division;
    }
}

// The length of a meta event is a variable-length quantity like any other, and may be written
// with a leading 0x80 byte: FF 51 80 03 tt tt tt is still a set-tempo of tt tt tt.
TEST(LoaderTiming, ASetTempoWithAPaddedLengthSetsThatTempo)
{
    for (uint16_t division : {uint16_t(480), uint16_t(1000)}) {
        bytes file = join({header(0, 1, division),
                           track(join({hex_bytes("00 FF 51 80 03 03 D0 90 00 90 3C 40"), quantity(division),
                                       hex_bytes("80 3C 00 00 FF 2F 00")}))});
        char message[256];
        smf_writer *list = smf_song_load_bytes(file.data(), file.size(), "padded.mid", message, sizeof message);
        ASSERT_NE(list, nullptr) << message;
        std::vector<int64_t> due = due_ms_of(list), notes;
        size_t i = 0;
        for (const smf_event *e = list->head; e; e = e->next, ++i)
            if (e->status == 0x80) notes.push_back(due[i]);
        EXPECT_EQ(notes, std::vector<int64_t>{250}) << "a quarter note at 250000 us, division " << division;
        smf_close(list);
    }
}

}  // namespace
