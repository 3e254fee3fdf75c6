// System exclusive messages of any length: the file event, the record the player reads, the
// refusals in their order, and a failed write.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "list_builder.h"
#include "smf_writer.h"
#include "song_on_file.h"
#include "temp_files.h"
#include "sysex_messages.h"

namespace {

// The fixture supplies the writer and track_bytes() used below; the class only gives these tests
// their own name.
class Sysex : public song_on_file {};

// One message written on its own. length is the variable-length quantity for the bytes after F0.
// For GM System On that is 6 − 1 = 5, one byte 05. For 200 bytes it is 199: vlq_encode gives 199
// >> 7 = 1 as 0x81, then 199 & 0x7F = 0x47.
struct written_case {
    const char *what;
    std::vector<uint8_t> message;
    std::vector<uint8_t> length;  // the variable-length quantity written after F0
};

TEST_F(Sysex, FileEventAndRecordHoldTheMessageWhole)
{
    const written_case cases[] = {
        {"GM System On", hex_bytes("F0 7E 7F 09 01 F7"), {0x05}},
        {"the shortest message", hex_bytes("F0 F7"), {0x01}},
        {"six bytes in the file", hex_bytes("F0 7E 7F 09 F7"), {0x04}},
        {"127 bytes after F0: one length byte", message_of(126), {0x7F}},
        {"128 bytes after F0: two length bytes", message_of(127), {0x81, 0x00}},
        {"200 bytes", message_of(198), {0x81, 0x47}},
    };
    std::vector<uint8_t> expected_track;
    int32_t delta = 3;
    for (const written_case &c : cases) {
        SCOPED_TRACE(c.what);
        smf_advance(writer, delta);
        ASSERT_EQ(smf_sysex(writer, c.message.data(), static_cast<int32_t>(c.message.size())), SMF_SYSEX_OK);
        // A successful write consumes the pending ticks. The next case therefore starts from its
        // own advance alone.
        EXPECT_EQ(writer->pending_delta, 0);
        // The file event is F0, then the length, then the message without its F0. GM System On
        // becomes F0 05 7E 7F 09 01 F7, seven bytes.
        std::vector<uint8_t> event = joined(joined({0xF0}, c.length),
                                            std::vector<uint8_t>(c.message.begin() + 1, c.message.end()));
        // The expected track accumulates every case so far, so each check also covers what earlier
        // cases left in the file.
        expected_track = joined(joined(expected_track, {static_cast<uint8_t>(delta)}), event);
        EXPECT_EQ(track_bytes(), expected_track);

        // The record is the file event: three bytes in the fields, the rest in extra.
        const smf_event *e = writer->tail;
        EXPECT_EQ(e->delta, delta);
        // The record's length counts the length bytes too, 7 for GM System On, not the message's
        // 6.
        EXPECT_EQ(e->length, event.size());
        EXPECT_EQ(std::vector<uint8_t>({e->status, e->data1, e->data2}), std::vector<uint8_t>(event.begin(), event.begin() + 3));
        if (event.size() > 3) {
            ASSERT_NE(e->extra, nullptr);
            // This mirrors new_record. An event over six bytes keeps all but its first three; one
            // of four to six bytes keeps three, zero-filled past its end. F0 01 F7 (three bytes)
            // has no extra at all.
            size_t extra_size = event.size() > 6 ? event.size() - 3 : 3;  // short records keep three, zero-filled
            std::vector<uint8_t> rest(event.begin() + 3, event.end());
            rest.resize(extra_size, 0);
            EXPECT_EQ(std::vector<uint8_t>(e->extra, e->extra + extra_size), rest);
        } else {
            EXPECT_EQ(e->extra, nullptr);
        }
        ++delta;
    }
}

// Each case is bad in more than one way, so its result shows which check runs first. For example,
// a pending delta of −1 with a bad length still yields BAD_LENGTH, so length is checked before
// delta.
TEST_F(Sysex, RefusalsComeInTheirOrderAndChangeNothing)
{
    const std::vector<uint8_t> gm_on = hex_bytes("F0 7E 7F 09 01 F7");
    const int32_t whole = INT32_MIN;  // the message's own size
    struct refusal {
        const char *what;
        bool null_writer;
        std::vector<uint8_t> message;  // empty: a null pointer
        int32_t length;
        int32_t pending;
        int result;
    };
    const refusal cases[] = {
        {"null writer, bad everything", true, {}, 0, -1, SMF_SYSEX_NULL},
        {"null message, bad length", false, {}, 1, -1, SMF_SYSEX_NULL},
        {"length 1, before the start byte", false, hex_bytes("7E"), 1, -1, SMF_SYSEX_BAD_LENGTH},
        {"length 0", false, gm_on, 0, 0, SMF_SYSEX_BAD_LENGTH},
        {"negative length", false, gm_on, -6, 0, SMF_SYSEX_BAD_LENGTH},
        {"past a four-byte length (nothing is read)", false, gm_on, SMF_MAX_DELTA + 2, 0, SMF_SYSEX_BAD_LENGTH},
        {"no F0, before the end and the data", false, hex_bytes("7E 80 7F"), whole, -1, SMF_SYSEX_NO_START},
        {"an F7 escape is no message", false, hex_bytes("F7 7E F7"), whole, 0, SMF_SYSEX_NO_START},
        {"no F7, before the data", false, hex_bytes("F0 80 7F"), whole, -1, SMF_SYSEX_NO_END},
        {"cut short", false, hex_bytes("F0 7E 7F 09 01"), whole, 0, SMF_SYSEX_NO_END},
        {"a status byte inside, before the delta", false, hex_bytes("F0 7E 90 01 F7"), whole, -1, SMF_SYSEX_BAD_DATA},
        {"an F7 inside", false, hex_bytes("F0 7E F7 01 F7"), whole, 0, SMF_SYSEX_BAD_DATA},
        {"an F0 inside", false, hex_bytes("F0 F0 F7"), whole, 0, SMF_SYSEX_BAD_DATA},
        {"negative delta", false, gm_on, whole, -1, SMF_SYSEX_BAD_DELTA},
        {"delta past four bytes", false, gm_on, whole, SMF_MAX_DELTA + 1, SMF_SYSEX_BAD_DELTA},
    };
    for (const refusal &c : cases) {
        SCOPED_TRACE(c.what);
        // The pending delta is set per case and must come back unchanged, so no refusal consumes
        // or clamps it.
        writer->pending_delta = c.pending;
        int32_t length = c.length == whole ? static_cast<int32_t>(c.message.size()) : c.length;
        EXPECT_EQ(smf_sysex(c.null_writer ? nullptr : writer, c.message.empty() ? nullptr : c.message.data(), length),
                  c.result);
        EXPECT_EQ(writer->pending_delta, c.pending);
        // No refusal leaves a record or file bytes. The list stays empty and the track stays empty
        // across all cases.
        EXPECT_EQ(writer->head, nullptr);
        EXPECT_TRUE(track_bytes().empty());
    }
}

TEST(SysexArguments, ALoadedSongIsNotWrittenTo)
{
    smf_writer *loaded = smf::list_new();  // a list with no song file behind it
    ASSERT_NE(loaded, nullptr);
    const uint8_t gm_on[6] = {0xF0, 0x7E, 0x7F, 0x09, 0x01, 0xF7};
    // A list from list_new has no song file. sysex refuses it as null, and smf_put_event fails its
    // !writer->file test with BAD_LENGTH.
    EXPECT_EQ(smf_sysex(loaded, gm_on, 6), SMF_SYSEX_NULL);
    EXPECT_EQ(smf_put_event(loaded, gm_on, 1), SMF_PUT_BAD_LENGTH);
    EXPECT_EQ(loaded->head, nullptr);
    EXPECT_EQ(smf_close(loaded), 0);
}

#ifndef _WIN32
// A full device takes the first messages into the stream's buffer; then a write fails, and the
// failed message leaves no record and the pending delta as it was.
TEST(SysexFaults, FailedWriteKeepsThePendingDelta)
{
    smf_writer *writer = smf_open("/dev/full");
    ASSERT_NE(writer, nullptr);
    const std::vector<uint8_t> message = message_of(198);
    int result = SMF_SYSEX_OK;
    int written = 0;
    // The cap bounds the loop if the device never fails.
    while (result == SMF_SYSEX_OK && written < 10000) {
        // This is reset every round, because each success sets it back to 0.
        writer->pending_delta = 7;
        result = smf_sysex(writer, message.data(), static_cast<int32_t>(message.size()));
        if (result == SMF_SYSEX_OK) ++written;
    }
    EXPECT_EQ(result, SMF_SYSEX_WRITE_FAILED);
    EXPECT_EQ(writer->pending_delta, 7);
    int listed = 0;
    for (smf_event *e = writer->head; e; e = e->next) ++listed;
    // The failed message's record was given back, so the list holds only the messages that were
    // written.
    EXPECT_EQ(listed, written);
    EXPECT_EQ(smf_close(writer), 1);
}
#endif

}  // namespace
