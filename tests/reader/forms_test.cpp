// Files in every form the loader accepts, each loaded to the list the player should play.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "smf_reader.h"
#include "song_bytes.h"

namespace {

struct form_case {
    const char *what;
    bytes file;
    std::vector<record> expected;
};

record r(int32_t delta, const char *hex) { return record{delta, hex_bytes(hex)}; }

bytes long_sysex(uint32_t body_length, uint8_t form)
{
    bytes body(body_length);
    for (uint32_t i = 0; i < body_length; ++i) body[i] = static_cast<uint8_t>(i % 128);
    if (form == 0xF0) body.back() = 0xF7;
    return join({{form}, quantity(body_length), body});
}

const bytes two_notes = track("00 90 3C 40 60 80 3C 00 00 FF 2F 00");
const std::vector<record> two_notes_list = {r(0, "90 3C 40"), r(0x60, "80 3C 00"), r(0, "FF 2F 00")};

std::vector<form_case> form_cases()
{
    bytes sysex_70000 = long_sysex(70000, 0xF0);
    bytes escape_300 = long_sysex(300, 0xF7);
    bytes meta_200 = join({hex_bytes("FF 7F"), quantity(200), bytes(200, 0x55)});
    return {
        {"running status, with the status put back", join({header(0, 1, 480),
            track("00 90 3C 40 60 3E 40 60 80 3C 40 00 3E 00 00 C0 05 10 06 00 FF 2F 00")}),
         {r(0, "90 3C 40"), r(0x60, "90 3E 40"), r(0x60, "80 3C 40"), r(0, "80 3E 00"),
          r(0, "C0 05"), r(0x10, "C0 06"), r(0, "FF 2F 00")}},
        {"running status lasts through meta and system exclusive events", join({header(0, 1, 480),
            track("00 B0 07 64 00 FF 01 01 41 00 0A 50 00 F0 02 01 F7 00 0B 60 00 FF 2F 00")}),
         {r(0, "B0 07 64"), r(0, "FF 01 01 41"), r(0, "B0 0A 50"), r(0, "F0 02 01 F7"), r(0, "B0 0B 60"),
          r(0, "FF 2F 00")}},
        {"every kind of channel message", join({header(0, 1, 480),
            track("00 80 01 02 00 91 03 04 00 A2 05 06 00 B3 07 08 00 C4 09 00 D5 0A 00 E6 0B 0C 00 FF 2F 00")}),
         {r(0, "80 01 02"), r(0, "91 03 04"), r(0, "A2 05 06"), r(0, "B3 07 08"), r(0, "C4 09"), r(0, "D5 0A"),
          r(0, "E6 0B 0C"), r(0, "FF 2F 00")}},
        {"meta events are kept, the long ones whole", join({header(0, 1, 480), track(join({
            hex_bytes("00 FF 03 05 53 6F 6E 67 21 00 FF 51 03 07 A1 20 00 FF 58 04 04 02 18 08 00"), meta_200,
            hex_bytes("00 FF 2F 00")}))}),
         {r(0, "FF 03 05 53 6F 6E 67 21"), r(0, "FF 51 03 07 A1 20"), r(0, "FF 58 04 04 02 18 08"),
          record{0, meta_200}, r(0, "FF 2F 00")}},
        {"system exclusive in both forms, 70,000 bytes whole", join({header(0, 1, 480), track(join({
            hex_bytes("00 F0 05 7E 7F 09 01 F7 10 F7 02 F3 01 00"), sysex_70000, hex_bytes("00"), escape_300,
            hex_bytes("00 FF 2F 00")}))}),
         {r(0, "F0 05 7E 7F 09 01 F7"), r(0x10, "F7 02 F3 01"), record{0, sysex_70000}, record{0, escape_300},
          r(0, "FF 2F 00")}},
        {"format 1: merged by time, at equal times in file order; one end of track, the latest",
         join({header(1, 3, 480), track("00 FF 51 03 07 A1 20 00 FF 2F 00"),
               track("00 90 3C 40 0A 80 3C 00 0A FF 2F 00"), track("00 91 40 40 0A 81 40 00 14 FF 2F 00")}),
         {r(0, "FF 51 03 07 A1 20"), r(0, "90 3C 40"), r(0, "91 40 40"), r(10, "80 3C 00"), r(0, "81 40 00"),
          r(20, "FF 2F 00")}},
        {"format 1: a track's events keep their order when another track's fall between", join({
             header(1, 2, 480), track("05 90 3C 40 00 90 3D 40 05 90 3E 40 00 FF 2F 00"),
             track("05 91 40 40 02 91 41 40 03 91 42 40 00 FF 2F 00")}),
         {r(5, "90 3C 40"), r(0, "90 3D 40"), r(0, "91 40 40"), r(2, "91 41 40"), r(3, "90 3E 40"),
          r(0, "91 42 40"), r(0, "FF 2F 00")}},
        {"format 2: one track after another, each from the default tempo", join({header(2, 2, 480),
            track("00 FF 51 03 03 D0 90 00 90 3C 40 64 80 3C 00 32 FF 2F 00"), track("0A 91 40 40 00 FF 2F 00")}),
         {r(0, "FF 51 03 03 D0 90"), r(0, "90 3C 40"), r(100, "80 3C 00"), r(50, "FF 51 03 07 A1 20"),
          r(10, "91 40 40"), r(0, "FF 2F 00")}},
        {"96 ticks a quarter: each tick five list ticks, the tempo kept", join({header(0, 1, 96),
            track("00 FF 51 03 0F 42 40 60 90 3C 40 18 80 3C 00 00 FF 2F 00")}),
         {r(0, "FF 51 03 0F 42 40"), r(480, "90 3C 40"), r(120, "80 3C 00"), r(0, "FF 2F 00")}},
        {"unknown chunks before and between tracks are passed over", join({header(1, 2, 480),
            chunk("XFIH", hex_bytes("01 02 03")), two_notes, chunk("MTrx", hex_bytes("00 90 3C 40")),
            track("00 FF 2F 00")}),
         two_notes_list},
        {"a header longer than six bytes", join({chunk("MThd", hex_bytes("00 00 00 01 01 E0 AA BB")), two_notes}),
         two_notes_list},
        {"a RIFF RMID wrapper", join({hex_bytes("52 49 46 46"), {0x3A, 0, 0, 0}, hex_bytes("52 4D 49 44"),
            hex_bytes("4C 49 53 54 03 00 00 00 61 62 63 00"),  // a LIST chunk of odd length, padded
            hex_bytes("64 61 74 61"), {0x22, 0, 0, 0}, header(0, 1, 480), two_notes}),
         two_notes_list},
        {"a missing end of track: the track ends with its last event", join({header(0, 1, 480),
            track("00 90 3C 40 60 80 3C 00")}),
         two_notes_list},
        {"events after the end of track are not played", join({header(0, 1, 480),
            track("00 90 3C 40 60 80 3C 00 00 FF 2F 00 00 90 40 40")}),
         two_notes_list},
        {"a header promising more tracks than the file has: those there are played",
         join({header(1, 3, 480), two_notes}), two_notes_list},
        {"tracks beyond the promised count are not looked at",
         join({header(0, 1, 480), two_notes, track("00 F4")}), two_notes_list},
        {"an empty track", join({header(0, 1, 480), track("")}), {r(0, "FF 2F 00")}},
        {"a division the list cannot count exactly: a fixed tempo of 10 microseconds a tick first",
         join({header(0, 1, 1000), track("00 90 3C 40 83 74 80 3C 00 00 FF 2F 00")}),
         {r(0, "FF 51 03 00 12 C0"), r(0, "90 3C 40"), r(25000, "80 3C 00"), r(0, "FF 2F 00")}},
    };
}

TEST(LoaderForms, EachFileLoadsToTheListThePlayerPlays)
{
    for (const form_case &c : form_cases()) {
        char message[256] = "untouched";
        smf_writer *list = smf_song_load_bytes(c.file.data(), c.file.size(), "form.mid", message, sizeof message);
        ASSERT_NE(list, nullptr) << c.what << ": " << message;
        EXPECT_STREQ(message, "") << c.what;
        EXPECT_EQ(list->file, nullptr);
        EXPECT_EQ(list->mode, 0);
        EXPECT_EQ(records_of(list), c.expected) << c.what;
        for (const smf_event *e = list->head; e; e = e->next) {
            EXPECT_TRUE(e->length <= 3 ? true : e->extra != nullptr) << c.what;
            if (!e->next) {
                EXPECT_EQ(list->tail, e) << c.what;
            }
        }
        EXPECT_EQ(smf_close(list), 0);
    }
}

// From a file, the loader reads only as far as the chunks go: each form must load the same.
TEST(LoaderForms, EachFileLoadsTheSameFromDisk)
{
    for (const form_case &c : form_cases()) {
        std::string path = temp_file_of(c.file, "form.mid");
        char message[512] = "untouched";
        smf_writer *list = smf_song_load(path.c_str(), message, sizeof message);
        ASSERT_NE(list, nullptr) << c.what << ": " << message;
        EXPECT_STREQ(message, "") << c.what;
        EXPECT_EQ(records_of(list), c.expected) << c.what;
        smf_close(list);
        std::remove(path.c_str());
    }
}

// Old tools are known to write a last track's length a few bytes too long. Where its events end
// as events do, what is there plays, and the caller gets a warning in the message buffer.
TEST(LoaderForms, ALastTrackLongerThanTheFileLoadsWithAWarning)
{
    const struct {
        const char *what;
        bytes file;
        std::vector<record> expected;
        const char *warning;  // after the file's name
    } cases[] = {
        {"ended by its end of track", join({header(0, 1, 480), cut_track("00 90 3C 40 60 80 3C 00 00 FF 2F 00", 5)}),
         two_notes_list,
         "18 バイト目: トラックの長さがファイルの終わりを 5 バイト越えています（ファイルにあるイベントまでを読み込みました）"},
        {"the file ending where an event ends", join({header(0, 1, 480), cut_track("00 90 3C 40 60 80 3C 00", 1)}),
         two_notes_list,
         "18 バイト目: トラックの長さがファイルの終わりを 1 バイト越えています（ファイルにあるイベントまでを読み込みました）"},
        {"the second track of a format 1 song, merged with the first",
         join({header(1, 2, 480), two_notes, cut_track("30 91 40 40 00 FF 2F 00", 300)}),
         {r(0, "90 3C 40"), r(0x30, "91 40 40"), r(0x30, "80 3C 00"), r(0, "FF 2F 00")},
         "38 バイト目: トラックの長さがファイルの終わりを 300 バイト越えています（ファイルにあるイベントまでを読み込みました）"},
    };
    for (const auto &c : cases) {
        char message[512] = "untouched";
        smf_writer *list = smf_song_load_bytes(c.file.data(), c.file.size(), "old.mid", message, sizeof message);
        ASSERT_NE(list, nullptr) << c.what << ": " << message;
        EXPECT_EQ(records_of(list), c.expected) << c.what;
        EXPECT_EQ(std::string(message), std::string("old.mid: ") + c.warning) << c.what;
        smf_close(list);

        std::string path = temp_file_of(c.file, "old.mid");
        list = smf_song_load(path.c_str(), message, sizeof message);
        ASSERT_NE(list, nullptr) << c.what << ": " << message;
        EXPECT_EQ(records_of(list), c.expected) << c.what;
        EXPECT_EQ(std::string(message), path + ": " + c.warning) << c.what;
        smf_close(list);
        std::remove(path.c_str());
    }
}

// A gap longer than a delta holds is bridged by empty text events that the player passes over.
TEST(LoaderForms, LongGapsAreBridgedAndEndlessOnesRefused)
{
    // One tick a quarter note: each file tick is 480 list ticks, so 0x0FFFFFFF ticks need 480 deltas.
    bytes one_gap = join({header(0, 1, 1), track(join({quantity(0x0FFFFFFF), hex_bytes("90 3C 40 00 FF 2F 00")}))});
    smf_writer *list = smf_song_load_bytes(one_gap.data(), one_gap.size(), "gap.mid", nullptr, 0);
    ASSERT_NE(list, nullptr);
    std::vector<record> got = records_of(list);
    int64_t total = 0;
    for (size_t i = 0; i + 2 < got.size(); ++i) {
        EXPECT_EQ(got[i].event, hex_bytes("FF 01 00"));
        total += got[i].delta;
    }
    ASSERT_GE(got.size(), 3u);
    total += got[got.size() - 2].delta;
    EXPECT_EQ(got[got.size() - 2].event, hex_bytes("90 3C 40"));
    EXPECT_EQ(total, int64_t{0x0FFFFFFF} * 480);
    smf_close(list);

    bytes events;
    for (int i = 0; i < 140; ++i) events = join({events, quantity(0x0FFFFFFF), hex_bytes("90 3C 40")});
    bytes endless = join({header(0, 1, 1), track(events)});
    char message[256];
    EXPECT_EQ(smf_song_load_bytes(endless.data(), endless.size(), "endless.mid", message, sizeof message), nullptr);
    EXPECT_NE(std::string(message).find("曲の時間が長すぎます"), std::string::npos) << message;
}

TEST(LoaderForms, LoadsFromAFile)
{
    std::string path = temp_path("two_notes.mid");
    bytes file = join({header(0, 1, 480), two_notes});
    FILE *out = std::fopen(path.c_str(), "wb");
    ASSERT_NE(out, nullptr);
    std::fwrite(file.data(), 1, file.size(), out);
    std::fclose(out);
    char message[256];
    smf_writer *list = smf_song_load(path.c_str(), message, sizeof message);
    ASSERT_NE(list, nullptr) << message;
    EXPECT_EQ(records_of(list), two_notes_list);
    smf_close(list);
    std::remove(path.c_str());

    EXPECT_EQ(smf_song_load(path.c_str(), message, sizeof message), nullptr);
    EXPECT_EQ(std::string(message), path + ": ファイルを開けません（" + std::strerror(ENOENT) + "）");
    // A folder: opened as a file on some systems, never read as one.
    EXPECT_EQ(smf_song_load(".", message, sizeof message), nullptr);
    EXPECT_EQ(std::string(message).rfind(".: ファイルを", 0), 0u) << message;
}

}  // namespace
