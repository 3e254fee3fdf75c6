// Delivery of single events: meta events, channel messages, unsupported statuses.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "song_builder.h"

namespace {

// Collects the raw bytes of each recorded message in the order they were sent, so a test can
// compare the whole output at once.
std::vector<std::vector<uint8_t>> bytes_of(const scripted_platform &p)
{
    std::vector<std::vector<uint8_t>> out;
    for (const scripted_message &m : p.messages) out.push_back(m.bytes);
    return out;
}

TEST(Delivery, ChannelMessagesArePackedLowByteFirst)
{
    scripted_platform &p = scripted_reset();
    song s;
    // A program change has a single data byte, so its packed third byte comes out as 0.
    s.add(0, 0xC9, 5).add(0, 0x93, 64, 100).add(0, 0xEF, 0x7F, 0x7F).end();
    play(s);
    EXPECT_EQ(bytes_of(p), (std::vector<std::vector<uint8_t>>{{0xC9, 5, 0}, {0x93, 64, 100}, {0xEF, 0x7F, 0x7F}}));
}

TEST(Delivery, SetTempoChangesTheFollowingGaps)
{
    scripted_platform &p = scripted_reset(1000);
    song s;
    // At 480 ticks per quarter, a tempo of 5,000,000 µs per quarter makes 48 ticks 500 ms and the
    // next 192 ticks 2000 ms, giving 0, 500 and 2500.
    s.add(0, 0x90, 60, 1).tempo(0, 5000000).add(48, 0x90, 61, 1).add(192, 0x90, 62, 1);
    play(s);
    EXPECT_EQ(p.message_ms(1000000), (std::vector<int64_t>{0, 500, 2500}));
}

TEST(Delivery, SetTempoWithoutItsBytesIsIgnored)
{
    scripted_platform &p = scripted_reset(1000);
    song s;
    // Had the tempo changed, 480 ticks would not still take the default 500 ms.
    s.add(0, 0xFF, 0x51, 0).add(480, 0x90, 61, 1);  // a malformed set-tempo: no extra bytes
    play(s);
    EXPECT_EQ(p.message_ms(1000000), (std::vector<int64_t>{500}));
}

TEST(Delivery, EndOfTrackEndsTheLoopEvenWithEventsAfterIt)
{
    scripted_platform &p = scripted_reset();
    song s;
    // Only the note before the end of track is sent; the one after it is never reached.
    s.add(0, 0x90, 60, 1).end().add(0, 0x90, 61, 1);
    std::string out = play(s);
    EXPECT_EQ(p.messages.size(), 1u);
    EXPECT_NE(out.find("再生を終了します"), std::string::npos);
}

TEST(Delivery, OtherMetaEventsArePassedOverSilently)
{
    scripted_platform &p = scripted_reset();
    song s;
    // The three-byte text meta event yields no message, and playback still reaches its normal end.
    s.add_extra(0, 0xFF, 0x01, 3, {'a', 'b', 'c'}).add(0, 0x90, 60, 1).end();
    std::string out = play(s);
    EXPECT_EQ(p.messages.size(), 1u);
    EXPECT_NE(out.find("再生を終了します"), std::string::npos);
}

TEST(Delivery, StatusBelowEightyIsSentLikeANoteOnlyFromTheStart)
{
    scripted_platform &p = scripted_reset();
    song s;
    s.add(0, 0x3C, 1, 2).add(960, 0x3D, 1, 2);
    // Starting at 0.5 s skips the event at tick 0; the one at tick 960 (1.0 s) is sent with its
    // status unchanged.
    play(s, 0.5);
    EXPECT_EQ(bytes_of(p), (std::vector<std::vector<uint8_t>>{{0x3D, 1, 2}}));
}

TEST(Delivery, LostDeviceEndsPlaybackWithItsMessage)
{
    scripted_platform &p = scripted_reset();
    // Once the device is lost, playback stops before reaching its end, yet the device is still
    // reset and closed, and the period depth comes back to 0.
    p.device_lost_after_messages = 2;
    song s = demo_song();
    std::string out = play(s);
    EXPECT_EQ(p.messages.size(), 2u);
    EXPECT_NE(out.find("\nMIDI出力デバイスが失われました。\n"), std::string::npos);
    EXPECT_EQ(out.find("再生を終了します"), std::string::npos);
    EXPECT_EQ(p.call_names(), "open reset reset close");
    EXPECT_EQ(p.period_depth, 0);
}

TEST(Delivery, UnsupportedStatusStopsPlayback)
{
    // Every system status but F0 and F7 (system exclusive) and FF (meta). Each carries a length
    // of 1 in data1, so a status taken for system exclusive would be sent, not refused.
    for (int status = 0xF1; status <= 0xFE; ++status) {
        if (status == 0xF7) continue;
        SCOPED_TRACE(testing::Message() << std::hex << status);
        scripted_platform &p = scripted_reset();
        song s;
        // The note-on is sent; the unsupported status stops playback before the note-off.
        s.add(0, 0x90, 60, 1).add(0, static_cast<uint8_t>(status), 1, 2).add(0, 0x80, 60, 1).end();
        std::string out = play(s);
        EXPECT_EQ(p.messages.size(), 1u);
        EXPECT_NE(out.find("未対応のSysExイベントに遭遇しました\n"), std::string::npos);
        EXPECT_EQ(out.find("再生を終了します"), std::string::npos);
        EXPECT_EQ(p.call_names(), "open reset reset close");
        EXPECT_EQ(p.period_depth, 0);
    }
}

}  // namespace
