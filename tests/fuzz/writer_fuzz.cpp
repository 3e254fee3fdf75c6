// Random sequences of writer operations, with valid and invalid arguments. Every file whose
// close reports success must be a well-formed song whose events are exactly the writer's list.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <unistd.h>

#include "fuzz_input.h"
#include "smf_check.h"
#include "smf_writer.h"
#include "temp_files.h"

namespace {

// Writes what went wrong to standard error and aborts, so the fuzzer records the input as a crash
// and shows the reason.
void fail(const char *what)
{
    std::fprintf(stderr, "writer_fuzz: %s\n", what);
    std::abort();
}

// Rebuilds a record's bytes from an event. The first three live in status, data1 and data2, and
// extra supplies the rest: three bytes are read when the record is six or shorter and trimmed by
// the resize, the remainder when it is longer. A record of 5 bytes keeps status, data1, data2 and
// two bytes of extra.
std::vector<uint8_t> record_bytes(const smf_event *e, size_t length)
{
    if (e->length != length) fail("record length differs from the event's");
    std::vector<uint8_t> bytes{e->status, e->data1, e->data2};
    if (e->extra) bytes.insert(bytes.end(), e->extra, e->extra + (length > 6 ? length - 3 : 3));
    bytes.resize(length);
    return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // One temporary file, reused by every run, so runs do not leave files behind.
    static const std::string path = temp_path("fuzz.mid");
    fuzz_input in{data, size, 0};
    smf_writer *writer = smf_open(path.c_str());
    if (!writer) return 0;

    std::vector<int> expected_lengths;  // of every event that was accepted
    // At most 200 operations, and fewer when the input runs out first.
    for (int op = 0; !in.done() && op < 200; ++op) {
        int result = 0;
        switch (in.byte() % 12) {
        case 0: {
            uint8_t type = in.byte(), channel = in.byte(), d1 = in.byte(), d2 = in.byte();
            result = smf_message3(writer, type, channel, d1, d2);
            if (result == 0) expected_lengths.push_back(3);
            break;
        }
        case 1: {
            uint8_t type = in.byte(), channel = in.byte(), d1 = in.byte();
            result = smf_message2(writer, type, channel, d1);
            if (result == 0) expected_lengths.push_back(2);
            break;
        }
        case 2: {
            uint32_t ticks = static_cast<uint32_t>(in.ticks());  // negated without overflow
            // Half the time the advance is negative. Casting the wrapped unsigned value back gives
            // -ticks even where negating a signed value would overflow.
            smf_advance(writer, static_cast<int32_t>(in.byte() & 1 ? ticks : 0u - ticks));
            break;
        }
        case 3: {
            // smf_note may append no events or several, so the events after the previous tail are
            // counted. Each is a three-byte channel message.
            smf_event *before = writer->tail;
            smf_note(writer, in.byte(), in.ticks());
            int added = 0;
            for (smf_event *e = before ? before->next : writer->head; e; e = e->next) ++added;
            for (int i = 0; i < added; ++i) expected_lengths.push_back(3);
            break;
        }
        case 4: if (smf_put_tempo(writer, in.word()) == 0) expected_lengths.push_back(6); break;
        case 5: if (smf_set_tempo(writer, in.word()) == 0) expected_lengths.push_back(6); break;
        case 6: {
            // Shifting down by 100 after the unsigned cast reaches zero and negative bases. A
            // ticks value of 40 wraps to 4294967236, which converts to -60.
            int32_t ticks = static_cast<int32_t>(static_cast<uint32_t>(in.ticks()) - 100u);  // 0 and below too
            if (smf_set_time_base(writer, ticks) == 0) expected_lengths.push_back(6);
            break;
        }
        case 7: {  // a meta event of up to three data bytes (type 0x2F excluded: it ends the track)
            // The record is FF, a type below 0x80, a length byte of 0 to 3, then that many data
            // bytes, so 3 + size3 bytes in all. A size3 of 2 gives 5.
            uint8_t size3 = in.byte() % 4;
            uint8_t bytes[6] = {0xFF, static_cast<uint8_t>(in.byte() & 0x7F), size3, in.byte(), in.byte(), in.byte()};
            if (bytes[1] == 0x2F) bytes[1] = 0x01;
            if (smf_put_event(writer, bytes, 3 + size3) == 0) expected_lengths.push_back(3 + size3);
            break;
        }
        case 8: {  // a system exclusive message of up to four bytes
            // F0 or F7, a length byte of 0 to 4, then that many bytes, so a record of 2 to 6
            // bytes.
            uint8_t size4 = in.byte() % 5;
            uint8_t bytes[6] = {static_cast<uint8_t>(in.byte() & 1 ? 0xF0 : 0xF7), size4, in.byte(), in.byte(), in.byte(), in.byte()};
            if (smf_put_event(writer, bytes, 2 + size4) == 0) expected_lengths.push_back(2 + size4);
            break;
        }
        case 9: {  // lengths that must be refused
            uint8_t bytes[8] = {0xF0, 0, 0, 0, 0, 0, 0, 0};
            // Either 7 to 16 bytes or -1 down to -256, both outside what smf_put_event accepts.
            // Any other answer aborts.
            int length = in.byte() & 1 ? 7 + in.byte() % 10 : -1 - in.byte();
            if (smf_put_event(writer, bytes, length) != SMF_PUT_BAD_LENGTH) fail("bad length accepted");
            break;
        }
        case 10: {  // a system exclusive message of any length, mostly well formed
            size_t length = in.byte();
            // Usually 0 to 200 bytes. A first byte above 200 is replaced by 200 plus four times
            // the next byte, up to 1220.
            if (length > 200) length = 200 + static_cast<size_t>(in.byte()) * 4;
            std::vector<uint8_t> message(length);
            for (uint8_t &b : message) b = in.byte() & 0x7F;
            uint8_t breakage = in.byte();
            // Each bit of breakage spoils one part of the framing. Bit 0 replaces the leading F0,
            // bit 1 the trailing F7, and bit 2 sets the high bit of an interior byte at index 1 to
            // length-2.
            if (length > 0) message[0] = breakage & 0x01 ? 0x7E : 0xF0;
            if (length > 1) message[length - 1] = breakage & 0x02 ? 0x7F : 0xF7;
            if (length > 2 && (breakage & 0x04)) message[1 + breakage % (length - 2)] = 0x80 | in.byte();
            int32_t given = static_cast<int32_t>(length);
            // An empty message is passed as a null pointer with length 0.
            if (smf_sysex(writer, length ? message.data() : nullptr, given) == SMF_SYSEX_OK) {
                uint8_t declared[4];
                // The stored record is the status byte, a variable-length count of the given-1
                // bytes after it, then those bytes. A 200-byte message needs two count bytes for
                // 199 and becomes 202.
                expected_lengths.push_back(given + vlq_encode(declared, given - 1));
            }
            break;
        }
        case 11: {  // any system exclusive or meta event of up to six bytes: accepted only if readable
            static const uint8_t statuses[3] = {0xF0, 0xF7, 0xFF};
            uint8_t bytes[6] = {statuses[in.byte() % 3], in.byte(), in.byte(), in.byte(), in.byte(), in.byte()};
            // Type 0x2F would end the track, with or without the high bit, so it becomes 0x01. Any
            // other meta type loses its high bit.
            if (bytes[0] == 0xFF && (bytes[1] & 0x7F) == 0x2F) bytes[1] = 0x01;
            else if (bytes[0] == 0xFF) bytes[1] &= 0x7F;
            // One time in four, the declared length is set to 0 to 7, close to the real 1 to 6, so
            // some events are well formed and accepted.
            if (!(in.byte() & 3)) bytes[bytes[0] == 0xFF ? 2 : 1] = in.byte() % 8;  // often near the truth
            int length = 1 + in.byte() % 6;
            if (smf_put_event(writer, bytes, length) == 0) expected_lengths.push_back(length);
            break;
        }
        }
        (void)result;
    }

    // Snapshot the list before closing releases it.
    std::vector<checked_event> listed;
    // Walks the writer's list in step with the accepted lengths. It stops as soon as the list is
    // longer, before indexing past them.
    size_t i = 0;
    for (const smf_event *e = writer->head; e; e = e->next, ++i) {
        if (i >= expected_lengths.size()) fail("more records than accepted events");
        listed.push_back({e->delta, record_bytes(e, static_cast<size_t>(expected_lengths[i]))});
    }
    if (listed.size() != expected_lengths.size()) fail("fewer records than accepted events");
    // The delta still pending after the last event becomes the end-of-track delta. Close can only
    // write it if it is between 0 and SMF_MAX_DELTA.
    int32_t pending = writer->pending_delta;
    bool can_end = pending >= 0 && pending <= SMF_MAX_DELTA;

    int closed = smf_close(writer);
    // Without a writable end of track, close must report failure, and the file is not examined.
    if (!can_end) {
        if (closed == 0) fail("close reported success without an end of track");
        return 0;
    }
    if (closed != 0) fail("close failed on a writable file");
    std::vector<checked_event> written;
    // check_song parses the file and fills written. A non-empty string names the first problem
    // found.
    std::string problem = check_song(read_file(path), &written);
    if (!problem.empty()) fail(problem.c_str());
    // The end of track that close appends, carrying the pending delta, completes the expected
    // list.
    listed.push_back({pending, {0xFF, 0x2F, 0x00}});
    if (written.size() != listed.size()) fail("file and list differ in length");
    for (size_t k = 0; k < written.size(); ++k)
        if (written[k].delta != listed[k].delta || written[k].bytes != listed[k].bytes) fail("file and list differ");
    return 0;
}
