// System exclusive messages: how the message is built from the record, and every way the
// device can answer.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "song_builder.h"

namespace {

const std::string error_text = "SysEx命令実行中にエラーが発生しました。\n";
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
    MMRESULT prepare;
    MMRESULT long_result;
    std::deque<MMRESULT> unprepare;
    long_completion completion;
    bool goes_on;               // the note after the message is played
    std::string message;        // what is printed about it
    const char *calls;          // the device calls, in order
};

TEST(Sysex, EveryAnswerOfTheDevice)
{
    const sysex_case cases[] = {
        {"taken at once", 0, 0, {}, long_completion::at_once, true, "",
         "open reset prepare long unprepare release close"},
        {"still playing twice", 0, 0, {65, 65, 0}, long_completion::at_once, true, "",
         "open reset prepare long unprepare unprepare unprepare release close"},
        {"done later from another thread", 0, 0, {}, long_completion::later_from_thread, true, "",
         "open reset prepare long unprepare release close"},
        {"prepare fails", 7, 0, {}, long_completion::at_once, false, buffer_text,
         "open reset prepare reset close"},
        {"unprepare fails", 0, 0, {65, 5}, long_completion::at_once, false, error_text,
         "open reset prepare long unprepare unprepare reset close"},
        {"long message refused", 0, 67, {}, long_completion::at_once, false, error_text,
         "open reset prepare long unprepare reset close"},
        {"never done", 0, 0, {}, long_completion::never, false, error_text,
         "open reset prepare long reset unprepare reset close"},
    };
    for (const sysex_case &c : cases) {
        SCOPED_TRACE(c.what);
        scripted_platform &p = scripted_reset();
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

}  // namespace
