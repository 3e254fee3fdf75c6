// Composing: channel messages and their checks, time, notes, tempo and time base.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "smf_writer.h"
#include "song_on_file.h"
#include "temp_files.h"

namespace {

// Adds nothing to song_on_file; each test gets its own writer, whose track bytes start empty and
// whose time base starts at 480.
class Composing : public song_on_file {};

// Each row makes every check from its listed one onward fail, so the code returned shows which
// check runs first: type, then channel, then data1, then data2.
TEST_F(Composing, RefusalCodesComeInTheirOrder)
{
    struct call {
        uint8_t type, channel, data1, data2;
        int result;
    };
    // 0x91 is refused as a type: the channel goes in its own argument, so the type's low four bits
    // must be zero.
    const call three_byte[] = {
        {0x91, 16, 128, 128, SMF_MSG_BAD_TYPE},  // the type is checked first of all
        {0x90, 16, 128, 128, SMF_MSG_BAD_CHANNEL},
        {0x90, 0, 128, 128, SMF_MSG_BAD_DATA1},
        {0x90, 0, 60, 128, SMF_MSG_BAD_DATA2},
        {0x00, 0, 0, 0, SMF_MSG_BAD_TYPE},
        {0x70, 0, 0, 0, SMF_MSG_BAD_TYPE},
        {0xF0, 0, 0, 0, SMF_MSG_BAD_TYPE},
        {0xFF, 0, 0, 0, SMF_MSG_BAD_TYPE},
        {0xC0, 0, 0, 0, SMF_MSG_BAD_TYPE},  // two-byte kinds would leave a stray byte in the file
        {0xD0, 0, 0, 0, SMF_MSG_BAD_TYPE},
    };
    for (const call &c : three_byte)
        EXPECT_EQ(smf_message3(writer, c.type, c.channel, c.data1, c.data2), c.result)
            << std::hex << int(c.type) << " " << int(c.channel) << " " << int(c.data1) << " " << int(c.data2);
    // smf_message2 takes only the two-byte kinds (program change and channel pressure); 0x90 and
    // 0xE0 are refused even with valid data.
    const call two_byte[] = {
        {0xC1, 16, 128, 0, SMF_MSG_BAD_TYPE},
        {0xC0, 16, 128, 0, SMF_MSG_BAD_CHANNEL},
        {0xD0, 0, 128, 0, SMF_MSG_BAD_DATA1},
        {0x90, 0, 60, 0, SMF_MSG_BAD_TYPE},  // three-byte kinds would lose their last byte
        {0xE0, 0, 60, 0, SMF_MSG_BAD_TYPE},
        {0xF0, 0, 0, 0, SMF_MSG_BAD_TYPE},
    };
    for (const call &c : two_byte)
        EXPECT_EQ(smf_message2(writer, c.type, c.channel, c.data1), c.result) << std::hex << int(c.type);
    // A refusal neither links a record nor writes bytes.
    EXPECT_EQ(writer->head, nullptr);  // nothing written by a refusal
    EXPECT_TRUE(track_bytes().empty());
}

// Five three-byte kinds on two channels give 10 events of 4 bytes (delta 00 plus three), and two
// two-byte kinds give 4 events of 3 bytes: 52 bytes. The status is repeated in every event. The
// last event, 0xD0 on channel 15, is stored as 0xDF.
TEST_F(Composing, EveryChannelKindAndChannelIsAccepted)
{
    // Stops at the first refusal: the list is read below.
    for (uint8_t type : {0x80, 0x90, 0xA0, 0xB0, 0xE0})
        for (uint8_t channel : {0, 15})
            ASSERT_EQ(smf_message3(writer, type, channel, 127, 127), SMF_MSG_OK) << std::hex << int(type);
    for (uint8_t type : {0xC0, 0xD0})
        for (uint8_t channel : {0, 15})
            ASSERT_EQ(smf_message2(writer, type, channel, 127), SMF_MSG_OK) << std::hex << int(type);
    EXPECT_EQ(writer->tail->status, 0xDF);
    EXPECT_EQ(track_bytes().size(), 10u * 4 + 4u * 3);
}

// The channel is ORed into the status (C0 | 9 = C9). The unused second data byte stays 0, and no
// extra bytes are kept.
TEST_F(Composing, ProgramChangeIsTwoBytes)
{
    ASSERT_EQ(smf_message2(writer, 0xC0, 9, 5), SMF_MSG_OK);
    EXPECT_EQ(track_bytes(), hex_bytes("00 C9 05"));
    EXPECT_EQ(writer->tail->status, 0xC9);
    EXPECT_EQ(writer->tail->data1, 5);
    EXPECT_EQ(writer->tail->data2, 0);
    EXPECT_EQ(writer->tail->extra, nullptr);
}

// The note-on is written at delta 00 with velocity 7F, then the note-off 480 ticks later: 83 60 is
// 3 x 128 + 96. The note-off also carries velocity 7F.
TEST_F(Composing, NoteOnAFreshWriter)
{
    smf_note(writer, 60, 480);
    EXPECT_EQ(track_bytes(), hex_bytes("00 90 3C 7F 83 60 80 3C 7F"));
}

// 480 + 480 = 960 = 7 x 128 + 64, written as 87 40.
TEST_F(Composing, AdvancedTicksAddUp)
{
    smf_advance(writer, 480);
    smf_advance(writer, 480);
    ASSERT_EQ(smf_message3(writer, 0x90, 0, 60, 100), SMF_MSG_OK);
    EXPECT_EQ(track_bytes(), hex_bytes("87 40 90 3C 64"));
}

// The refused message leaves the pending -10 in place, since adding 10 then gives delta 00. The
// saturated 0x7FFFFFFF is past the largest four-byte delta, 0x0FFFFFFF, so the last message is
// refused and the file keeps only the first event.
TEST_F(Composing, TimeThatCannotBeWrittenIsRefusedNotMangled)
{
    smf_advance(writer, -10);
    EXPECT_EQ(smf_message3(writer, 0x90, 0, 60, 100), SMF_MSG_WRITE_FAILED);
    smf_advance(writer, 10);
    EXPECT_EQ(smf_message3(writer, 0x90, 0, 60, 100), SMF_MSG_OK);

    smf_advance(writer, 0x7FFFFFFF);
    smf_advance(writer, 0x7FFFFFFF);  // saturates instead of wrapping to a small delta
    EXPECT_EQ(writer->pending_delta, 0x7FFFFFFF);
    EXPECT_EQ(smf_message3(writer, 0x80, 0, 60, 100), SMF_MSG_WRITE_FAILED);
    EXPECT_EQ(track_bytes(), hex_bytes("00 90 3C 64"));
}

// At time base 480: 500000 / 480 = 1041, and 1041 x 480 = 499680 (07 9F E0). At time base 48:
// 500000 x 480 / 48 = 5000000 (4C 4B 40). writer->tempo keeps the unscaled value.
TEST_F(Composing, TempoOperationsKeepTheirArithmetic)
{
    ASSERT_EQ(smf_set_tempo(writer, 500000), SMF_TEMPO_OK);  // divides first: 499680
    EXPECT_EQ(writer->tempo, 500000);
    ASSERT_EQ(smf_set_time_base(writer, 48), SMF_TEMPO_OK);  // multiplies first: 5000000
    EXPECT_EQ(writer->time_base, 48);
    EXPECT_EQ(track_bytes(), hex_bytes("00 FF 51 03 07 9F E0 00 FF 51 03 4C 4B 40"));
    EXPECT_EQ(writer->tail->status, 0xFF);
    EXPECT_EQ(writer->tail->data1, 0x51);
    EXPECT_EQ(writer->tail->data2, 0x03);
    EXPECT_EQ(std::vector<uint8_t>(writer->tail->extra, writer->tail->extra + 3), hex_bytes("4C 4B 40"));
}

TEST_F(Composing, TempoThatTheFileCannotHoldIsRefused)
{
    struct tempo_case {
        const char *what;
        int (*call)(smf_writer *, int32_t);
        int32_t value;
        int result;
    };
    // A tempo must fit the three value bytes (1 to 16777215). For set_tempo, 20000000 scales to
    // 19999680, which is still past 24 bits. A time base must be positive.
    const tempo_case cases[] = {
        {"put 0", smf_put_tempo, 0, SMF_TEMPO_OUT_OF_RANGE},
        {"put negative", smf_put_tempo, -1, SMF_TEMPO_OUT_OF_RANGE},
        {"put 2^24", smf_put_tempo, 16777216, SMF_TEMPO_OUT_OF_RANGE},
        {"set tempo negative", smf_set_tempo, -500000, SMF_TEMPO_OUT_OF_RANGE},
        {"set tempo past 24 bits", smf_set_tempo, 20000000, SMF_TEMPO_OUT_OF_RANGE},
        {"time base 0", smf_set_time_base, 0, SMF_TEMPO_BAD_TIME_BASE},
        {"time base negative", smf_set_time_base, -48, SMF_TEMPO_BAD_TIME_BASE},
    };
    for (const tempo_case &c : cases)
        EXPECT_EQ(c.call(writer, c.value), c.result) << c.what;
    EXPECT_EQ(writer->time_base, 480);  // a refused time base is not kept
    EXPECT_TRUE(track_bytes().empty());

    EXPECT_EQ(smf_put_tempo(writer, 16777215), SMF_TEMPO_OK);
    EXPECT_EQ(track_bytes(), hex_bytes("00 FF 51 03 FF FF FF"));
}

TEST_F(Composing, LargeTempoTimesDivisionIsComputedWide)
{
    // 5000000 x 480 does not fit in 32 bits; the scaled tempo is still exact.
    writer->tempo = 5000000;
    // 5000000 x 480 = 2400000000, past 2^31 - 1. The result, 5000000 x 480 / 960 = 2500000, is 26
    // 25 A0.
    EXPECT_EQ(smf_set_time_base(writer, 960), SMF_TEMPO_OK);  // 2500000
    EXPECT_EQ(track_bytes(), hex_bytes("00 FF 51 03 26 25 A0"));
}

}  // namespace
