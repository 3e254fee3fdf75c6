// System exclusive messages: how the message is built from the record, and every way the
// device can answer.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "song_builder.h"
#include "temp_files.h"
#include "sysex_messages.h"

namespace {

const std::string error_text = "SysEx命令実行中にエラーが発生しました。\n";
const std::string unreadable_text = "未対応のSysExイベントに遭遇しました\n";
const std::string buffer_text = "\n排他バッファを取得できませんでした。\nSysExイベントを実行できません。\n";

// F0 03 7E 7F F7: a four-byte message once framed, followed by a note.
song sysex_song()
{
    song s;
    s.add_extra(0, 0xF0, 3, 0x7E, {0x7F, 0xF7, 0x00}).add(0, 0x90, 60, 1).end();
    return s;
}

TEST(Sysex, MessagesAreBuiltFromTheRecordOnly)
{
    scripted_platform &p = scripted_reset();
    song s;
    s.add_extra(0, 0xF0, 3, 0x7E, {0x7F, 0xF7, 0x00})  // F0 + three body bytes
        .add_extra(0, 0xF7, 4, 0xF0, {0x41, 0x10, 0xF7})  // an escape: the body alone
        .add(0, 0xF0, 9, 0x7E)                            // declares 9, holds 1: cut to 1
        .add(0, 0xF7, 0)                                  // empty: nothing is sent
        .end();
    play(s);
    ASSERT_EQ(p.messages.size(), 3u);
    EXPECT_EQ(p.messages[0].bytes, (std::vector<uint8_t>{0xF0, 0x7E, 0x7F, 0xF7}));
    EXPECT_EQ(p.messages[1].bytes, (std::vector<uint8_t>{0xF0, 0x41, 0x10, 0xF7}));
    EXPECT_EQ(p.messages[2].bytes, (std::vector<uint8_t>{0xF0, 0x7E}));
    EXPECT_EQ(p.count("prepare"), 3);
    EXPECT_EQ(p.count("unprepare"), 3);
}

struct sysex_case {
    const char *what;
    int prepare;
    int long_result;
    std::deque<int> unprepare;
    long_completion completion;
    bool goes_on;               // the note after the message is played
    std::string message;        // what is printed about it
    const char *calls;          // the device calls, in order
    uint64_t clock_ms = 1000000;  // where the clock starts
};

TEST(Sysex, EveryAnswerOfTheDevice)
{
    const sysex_case cases[] = {
        {"taken at once", 0, 0, {}, long_completion::at_once, true, "",
         "open reset prepare long unprepare release close"},
        {"still playing twice", 0, 0, {smf::DEVICE_STILL_PLAYING, smf::DEVICE_STILL_PLAYING, 0}, long_completion::at_once, true, "",
         "open reset prepare long unprepare unprepare unprepare release close"},
        {"done later from another thread", 0, 0, {}, long_completion::later_from_thread, true, "",
         "open reset prepare long unprepare release close"},
        {"done later from another thread as the clock wraps", 0, 0, {}, long_completion::later_from_thread, true,
         "", "open reset prepare long unprepare release close", (1ull << 32) - 10},
        {"prepare fails", smf::DEVICE_NO_MEMORY, 0, {}, long_completion::at_once, false, buffer_text,
         "open reset prepare reset close"},
        {"unprepare fails", 0, 0, {smf::DEVICE_STILL_PLAYING, smf::DEVICE_FAILED}, long_completion::at_once, false, error_text,
         "open reset prepare long unprepare unprepare reset close"},
        {"long message refused", 0, smf::DEVICE_FAILED, {}, long_completion::at_once, false, error_text,
         "open reset prepare long unprepare reset close"},
        {"never done", 0, 0, {}, long_completion::never, false, error_text,
         "open reset prepare long reset unprepare reset close"},
    };
    for (const sysex_case &c : cases) {
        SCOPED_TRACE(c.what);
        scripted_platform &p = scripted_reset(c.clock_ms);
        p.prepare_result = c.prepare;
        p.long_result = c.long_result;
        p.unprepare_results = c.unprepare;
        p.completion = c.completion;
        song s = sysex_song();
        std::string out = play(s);
        bool note_sent = !p.messages.empty() && !p.messages.back().is_long;
        EXPECT_EQ(note_sent, c.goes_on);
        EXPECT_EQ(p.call_names(), c.calls);
        EXPECT_EQ(p.period_depth, 0);
        if (c.goes_on) {
            EXPECT_NE(out.find("再生を終了します"), std::string::npos);
        } else {
            EXPECT_NE(out.find(c.message), std::string::npos);
            EXPECT_EQ(out.find("再生を終了します"), std::string::npos);
        }
    }
}

TEST(Sysex, WaitForANeverDoneMessageIsBounded)
{
    scripted_platform &p = scripted_reset(1000);
    p.completion = long_completion::never;
    song s = sysex_song();
    play(s);
    // A second plus four bytes at 31,250 baud (1.28 ms), then the device is reset.
    std::vector<uint64_t> resets;
    for (const scripted_call &c : p.calls)
        if (c.name == "reset") resets.push_back(c.at_us);
    ASSERT_EQ(resets.size(), 3u);  // at the start, after the wait, at the end
    uint64_t reset_at = resets[1];
    EXPECT_GE(reset_at, 1000000u + 1000000u);
    EXPECT_LE(reset_at, 1000000u + 1003000u);
}

// A stop while the device holds a message it never finishes: the message is taken back at once,
// and playback ends as stopped, without the error text; by the program (smf_playback_stop from
// another thread) or by an interrupt.
TEST(Sysex, StopEndsTheWaitForAHeldMessage)
{
    for (bool interrupt : {false, true}) {
        SCOPED_TRACE(interrupt ? "an interrupt" : "the program's stop");
        scripted_platform &p = scripted_reset(1000);
        p.completion = long_completion::never;
        smf_playback request;
        smf_playback_init(&request);
        if (interrupt) {
            p.stop_after_messages = 1;  // the message itself
        } else {
            p.program_stop_at_us = 1000000 + 100000;
            p.program_stop = [&request] { smf_playback_stop(&request); };
        }
        song s = sysex_song();
        testing::internal::CaptureStdout();
        const int ending = scripted_play_with(&s.writer, &request);
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(ending, SMF_PLAY_STOPPED);
        EXPECT_EQ(out.find(error_text), std::string::npos);
        EXPECT_EQ(p.call_names(), "open reset prepare long reset unprepare reset close");
        uint64_t taken_back_at = 0;
        for (const scripted_call &c : p.calls)
            if (c.name == "unprepare") taken_back_at = c.at_us;
        EXPECT_LE(taken_back_at, 1000000u + (interrupt ? 0u : 100000u) + 20000u);
    }
}

// Messages composed with the writer reach the device whole, each once and in order, between
// the notes around them.
TEST(LongSysex, ComposedMessagesArriveWholeAndOnce)
{
    scripted_platform &p = scripted_reset();
    const std::vector<std::vector<uint8_t>> sent = {hex_bytes("F0 7E 7F 09 01 F7"), message_of(98), message_of(198),
                                                    message_of(20000)};
    const std::string path = temp_path("long_sysex.mid");
    smf_writer *writer = smf_open(path.c_str());
    ASSERT_NE(writer, nullptr);
    smf_note(writer, 60, 10);
    for (const std::vector<uint8_t> &message : sent)
        ASSERT_EQ(smf_sysex(writer, message.data(), static_cast<int32_t>(message.size())), SMF_SYSEX_OK);
    smf_note(writer, 62, 10);
    testing::internal::CaptureStdout();
    scripted_play(writer, 0.0, 0);
    testing::internal::GetCapturedStdout();
    smf_close(writer);
    std::remove(path.c_str());

    std::vector<std::vector<uint8_t>> expected = {{0x90, 60, 127}, {0x80, 60, 127}};
    expected.insert(expected.end(), sent.begin(), sent.end());
    expected.push_back({0x90, 62, 127});
    expected.push_back({0x80, 62, 127});
    ASSERT_EQ(p.messages.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(p.messages[i].bytes, expected[i]) << "message " << i;
        EXPECT_EQ(p.messages[i].is_long, expected[i][0] == 0xF0) << "message " << i;
    }
    EXPECT_EQ(p.count("prepare"), 4);
    EXPECT_EQ(p.count("unprepare"), 4);
}

// Records of more than six bytes as a loader makes them (extra allocated to exactly length - 3
// bytes, so a read past it is caught under the sanitizers).
TEST(LongSysex, RecordsAreReadUpToTheirLengthOnly)
{
    scripted_platform &p = scripted_reset();
    const std::vector<uint8_t> body = joined(std::vector<uint8_t>(9, 0x11), {0xF7});
    song s;
    s.add_long(0, joined(hex_bytes("F0 0A"), body))         // declared as held
        .add_long(0, joined(hex_bytes("F0 81 00"), body))   // declares 128, holds 10: cut to 10
        .add_long(0, joined(hex_bytes("F0 80 80 0A"), body)) // a padded quantity of three bytes
        .add_long(0, joined(hex_bytes("F7 0A"), body))      // an escape: the body as it is
        .add_long(0, joined(hex_bytes("F7 8F 7F"), body))   // the same, cut to what is held
        .add_long(0, hex_bytes("F0 03 41 42 43 44 45"))     // declares fewer than held: those only
        .add(0, 0x90, 60, 1)
        .end();
    play(s);
    const std::vector<std::vector<uint8_t>> expected = {
        joined({0xF0}, body), joined({0xF0}, body), joined({0xF0}, body), body, body, hex_bytes("F0 41 42 43"),
        {0x90, 60, 1}};
    ASSERT_EQ(p.messages.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(p.messages[i].bytes, expected[i]) << "message " << i;
}

// A length that cannot be read ends playback as any record the player cannot use does: with
// the unsupported-event text, the device reset and closed, the note after it not played.
TEST(LongSysex, UnreadableLengthEndsPlayback)
{
    struct unreadable_case {
        const char *what;
        std::vector<uint8_t> bytes;
        bool no_extra;
    };
    const unreadable_case cases[] = {
        {"a quantity of five bytes", hex_bytes("F0 81 81 81 81 01 F7"), false},
        {"a quantity still going at the fourth byte", hex_bytes("F7 FF FF FF FF 7F 7F 7F"), false},
        {"no extra bytes at all", hex_bytes("F0 04 41 42 43 44 F7"), true},
    };
    for (const unreadable_case &c : cases) {
        SCOPED_TRACE(c.what);
        scripted_platform &p = scripted_reset();
        song s;
        s.add(0, 0xB0, 7, 100).add_long(0, c.bytes).add(0, 0x90, 60, 1).end();
        if (c.no_extra) s.events[1].extra = nullptr;
        std::string out = play(s);
        EXPECT_NE(out.find(unreadable_text), std::string::npos);
        ASSERT_EQ(p.messages.size(), 1u);  // the controller only
        EXPECT_EQ(p.count("prepare"), 0);
        EXPECT_EQ(p.call_names().substr(p.call_names().size() - 11), "reset close");
    }
}

}  // namespace
