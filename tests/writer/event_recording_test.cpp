// Recording events: the delta encoding, the bytes written, the records appended, the refusals.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "smf_writer.h"
#include "song_on_file.h"
#include "temp_files.h"

namespace {

struct vlq_case {
    int32_t value;
    std::vector<uint8_t> bytes;
};

TEST(VariableLengthQuantity, EncodesTheDocumentedTable)
{
    const vlq_case cases[] = {
        {0, {0x00}},
        {48, {0x30}},
        {127, {0x7F}},
        {128, {0x81, 0x00}},
        {192, {0x81, 0x40}},
        {480, {0x83, 0x60}},
        {1920, {0x8F, 0x00}},
        {16383, {0xFF, 0x7F}},
        {16384, {0x81, 0x80, 0x00}},
        {2097151, {0xFF, 0xFF, 0x7F}},
        {2097152, {0x81, 0x80, 0x80, 0x00}},
        {0x0FFFFFFF, {0xFF, 0xFF, 0xFF, 0x7F}},
    };
    for (const vlq_case &c : cases) {
        uint8_t out[4] = {};
        int n = vlq_encode(out, c.value);
        EXPECT_EQ(std::vector<uint8_t>(out, out + n), c.bytes) << "value " << c.value;
    }
}

TEST(ReverseBytes, ReversesInPlace)
{
    uint8_t four[4] = {1, 2, 3, 4};
    reverse_bytes(four, 4);
    EXPECT_EQ(std::vector<uint8_t>(four, four + 4), (std::vector<uint8_t>{4, 3, 2, 1}));
    uint8_t three[3] = {1, 2, 3};
    reverse_bytes(three, 3);
    EXPECT_EQ(std::vector<uint8_t>(three, three + 3), (std::vector<uint8_t>{3, 2, 1}));
}

class Recording : public song_on_file {};

TEST_F(Recording, FirstEventIsHeadAndTailWithDeltaZero)
{
    const uint8_t note_on[3] = {0x90, 0x3C, 0x7F};
    ASSERT_EQ(smf_put_event(writer, note_on, 3), SMF_PUT_OK);
    EXPECT_EQ(track_bytes(), hex_bytes("00 90 3C 7F"));
    ASSERT_NE(writer->head, nullptr);
    EXPECT_EQ(writer->head, writer->tail);
    EXPECT_EQ(writer->head->next, nullptr);
    EXPECT_EQ(writer->head->delta, 0);
    EXPECT_EQ(writer->head->status, 0x90);
    EXPECT_EQ(writer->head->data1, 0x3C);
    EXPECT_EQ(writer->head->data2, 0x7F);
    EXPECT_EQ(writer->head->extra, nullptr);
}

TEST_F(Recording, PendingDeltaIsWrittenBeforeTheEventAndThenCleared)
{
    const uint8_t a[3] = {0x90, 0x3C, 0x7F};
    const uint8_t b[3] = {0x80, 0x3C, 0x7F};
    const uint8_t c[2] = {0xC0, 0x05};
    writer->pending_delta = 16384;
    ASSERT_EQ(smf_put_event(writer, a, 3), SMF_PUT_OK);
    EXPECT_EQ(writer->pending_delta, 0);
    ASSERT_EQ(smf_put_event(writer, b, 3), SMF_PUT_OK);  // no time in between: delta 0
    ASSERT_EQ(smf_put_event(writer, c, 2), SMF_PUT_OK);
    EXPECT_EQ(track_bytes(), hex_bytes("81 80 00 90 3C 7F 00 80 3C 7F 00 C0 05"));

    std::vector<int32_t> deltas;
    std::vector<uint8_t> statuses;
    for (smf_event *e = writer->head; e; e = e->next) {
        deltas.push_back(e->delta);
        statuses.push_back(e->status);
    }
    EXPECT_EQ(deltas, (std::vector<int32_t>{16384, 0, 0}));
    EXPECT_EQ(statuses, (std::vector<uint8_t>{0x90, 0x80, 0xC0}));
    EXPECT_EQ(writer->tail->status, 0xC0);
    EXPECT_EQ(writer->tail->data1, 0x05);
}

TEST_F(Recording, SixByteEventKeepsItsLastThreeBytesInExtra)
{
    const uint8_t tempo[6] = {0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20};
    ASSERT_EQ(smf_put_event(writer, tempo, 6), SMF_PUT_OK);
    const smf_event *e = writer->tail;
    EXPECT_EQ(e->status, 0xFF);
    EXPECT_EQ(e->data1, 0x51);
    EXPECT_EQ(e->data2, 0x03);
    ASSERT_NE(e->extra, nullptr);
    EXPECT_EQ(std::vector<uint8_t>(e->extra, e->extra + 3), hex_bytes("07 A1 20"));
}

TEST_F(Recording, ShortEventsLeaveMissingBytesZeroAndReadNoFurther)
{
    // The bytes are the last of a guarded buffer: reading past them would be caught by the
    // sanitizers; the unset fields are 0.
    std::vector<uint8_t> one{0xF8};
    ASSERT_EQ(smf_put_event(writer, one.data(), 1), SMF_PUT_OK);
    EXPECT_EQ(writer->tail->status, 0xF8);
    EXPECT_EQ(writer->tail->data1, 0);
    EXPECT_EQ(writer->tail->data2, 0);
    std::vector<uint8_t> four{0xF0, 0x02, 0x7E, 0xF7};
    ASSERT_EQ(smf_put_event(writer, four.data(), 4), SMF_PUT_OK);
    ASSERT_NE(writer->tail->extra, nullptr);
    EXPECT_EQ(std::vector<uint8_t>(writer->tail->extra, writer->tail->extra + 3), hex_bytes("F7 00 00"));
    ASSERT_EQ(smf_put_event(writer, nullptr, 0), SMF_PUT_OK);
    EXPECT_EQ(writer->tail->status, 0);
    EXPECT_EQ(track_bytes(), hex_bytes("00 F8 00 F0 02 7E F7 00"));
}

TEST_F(Recording, RefusalsChangeNothing)
{
    const uint8_t seven[7] = {0xF0, 1, 2, 3, 4, 5, 6};
    struct refusal {
        const char *what;
        const uint8_t *bytes;
        int length;
        int32_t pending;
        int result;
    };
    const refusal cases[] = {
        {"length 7", seven, 7, 5, SMF_PUT_BAD_LENGTH},
        {"length -1", seven, -1, 5, SMF_PUT_BAD_LENGTH},
        {"null bytes", nullptr, 3, 5, SMF_PUT_BAD_LENGTH},
        {"negative delta", seven, 3, -1, SMF_PUT_BAD_DELTA},
        {"delta past four bytes", seven, 3, SMF_MAX_DELTA + 1, SMF_PUT_BAD_DELTA},
    };
    for (const refusal &c : cases) {
        writer->pending_delta = c.pending;
        EXPECT_EQ(smf_put_event(writer, c.bytes, c.length), c.result) << c.what;
        EXPECT_EQ(writer->pending_delta, c.pending) << c.what;
        EXPECT_EQ(writer->head, nullptr) << c.what;
        EXPECT_TRUE(track_bytes().empty()) << c.what;
    }
    writer->pending_delta = SMF_MAX_DELTA;  // the largest delta is still written
    EXPECT_EQ(smf_put_event(writer, seven, 3), SMF_PUT_OK);
    EXPECT_EQ(track_bytes(), hex_bytes("FF FF FF 7F F0 01 02"));
}

// A system exclusive or meta event whose length byte disagrees with the bytes given would make
// a reader fail on the whole file (or take the next event's bytes as its own): refused, and the
// checks keep their order (length, event, delta).
TEST_F(Recording, EventsWhoseLengthByteDisagreesAreRefused)
{
    struct event_case {
        const char *bytes;
        int32_t pending;
        int result;
    };
    const event_case refused[] = {
        {"F0 7E 7F 09 01 F7", 0, SMF_PUT_BAD_EVENT},   // GM System On without its length byte
        {"F0 05 7E 7F 09 01", 0, SMF_PUT_BAD_EVENT},   // five declared, four given
        {"F0 02 7E", 0, SMF_PUT_BAD_EVENT},
        {"F7 00 F8", 0, SMF_PUT_BAD_EVENT},            // fewer declared than given
        {"F0 81 00 00", 0, SMF_PUT_BAD_EVENT},         // a length of more than one byte
        {"F0", 0, SMF_PUT_BAD_EVENT},                  // no length at all
        {"FF 51 03 07 A1", 0, SMF_PUT_BAD_EVENT},
        {"FF 2F", 0, SMF_PUT_BAD_EVENT},
        {"FF", 0, SMF_PUT_BAD_EVENT},
        {"F0 7E 7F 09 01 F7", -1, SMF_PUT_BAD_EVENT},  // the event is checked before the delta
        {"F0 7E 7F 09 01 F7 00", 0, SMF_PUT_BAD_LENGTH},  // and the length before the event
    };
    for (const event_case &c : refused) {
        std::vector<uint8_t> bytes = hex_bytes(c.bytes);
        writer->pending_delta = c.pending;
        EXPECT_EQ(smf_put_event(writer, bytes.data(), static_cast<int>(bytes.size())), c.result) << c.bytes;
        EXPECT_EQ(writer->pending_delta, c.pending) << c.bytes;
    }
    EXPECT_EQ(writer->head, nullptr);
    EXPECT_TRUE(track_bytes().empty());

    // Lengths that agree, and events that carry no length, are written as before.
    const char *const accepted[] = {"F7 00", "F0 01 F7", "F0 04 7E 7F 09 F7", "FF 2F 00", "FF 01 02 41 42",
                                    "F8", "C0 05", "90 3C"};
    std::string expected;
    writer->pending_delta = 0;
    for (const char *text : accepted) {
        std::vector<uint8_t> bytes = hex_bytes(text);
        EXPECT_EQ(smf_put_event(writer, bytes.data(), static_cast<int>(bytes.size())), SMF_PUT_OK) << text;
        expected += std::string(expected.empty() ? "" : " ") + "00 " + text;
    }
    EXPECT_EQ(track_bytes(), hex_bytes(expected.c_str()));
}

TEST(RecordingArguments, NullWriterIsRefused)
{
    const uint8_t b[1] = {0x90};
    EXPECT_EQ(smf_put_event(nullptr, b, 1), SMF_PUT_BAD_LENGTH);
}

}  // namespace
