// The recorder on a scripted input: what the file holds for what came in, read back by the
// loader. Times are chosen on the input's clock: at 120 a minute a quarter note (480 ticks) is
// 500 ms, so a tick is 1041.67 microseconds.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "packet_queue.h"
#include "recorder_core.h"
#include "scripted_input.h"
#include "smf_reader.h"
#include "smf_recorder.h"
#include "temp_files.h"

#ifndef _WIN32
#include <csignal>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace {

constexpr uint64_t origin = 1000000;  // the scripted clock when the take starts

struct event_seen {
    int64_t tick;
    std::vector<uint8_t> bytes;
    bool operator==(const event_seen &o) const { return tick == o.tick && bytes == o.bytes; }
};

std::ostream &operator<<(std::ostream &out, const event_seen &e)
{
    out << "@" << e.tick << ":";
    for (uint8_t b : e.bytes)
        out << " " << std::hex << int(b) << std::dec;
    return out;
}

// The events of a saved take as the loader reads them, with absolute ticks; the tempo and the
// end of track left out.
std::vector<event_seen> events_of(const std::string &path, int32_t *tempo = nullptr)
{
    char message[512];
    smf_writer *song = smf_song_load(path.c_str(), message, sizeof message);
    EXPECT_NE(song, nullptr) << message;
    std::vector<event_seen> seen;
    int64_t tick = 0;
    for (smf_event *e = song ? song->head : nullptr; e; e = e->next) {
        tick += e->delta;
        std::vector<uint8_t> bytes{e->status, e->data1, e->data2};
        const uint32_t length = e->length ? e->length : 3;
        if (e->extra)
            bytes.insert(bytes.end(), e->extra, e->extra + (length - 3));
        bytes.resize(length);
        if (e->status == 0xF0) {
            // The file's form F0 <length> <bytes>: the length goes, the message stays as it came.
            size_t vlq = 1;
            while (bytes[vlq] & 0x80)
                ++vlq;
            bytes.erase(bytes.begin() + 1, bytes.begin() + vlq + 1);
        }
        if (e->status == 0xFF && e->data1 == 0x51) {
            if (tempo)
                *tempo = bytes[3] << 16 | bytes[4] << 8 | bytes[5];
            continue;
        }
        if (e->status == 0xFF && e->data1 == 0x2F)
            continue;
        seen.push_back({tick, bytes});
    }
    smf_close(song);
    return seen;
}

// A recorder on a scripted input, its queue emptied by stop (or status) only.
struct take_fixture {
    scripted_input_state input;
    smf_recorder *recorder = nullptr;
    std::string path = temp_path("take.mid");

    explicit take_fixture(smf_recording *recording = nullptr)
    {
        int reason = -1;
        recorder = smf::recorder_on(std::unique_ptr<smf::input_device>(new scripted_input(&input)), recording,
                                    &reason, false);
        EXPECT_EQ(reason, SMF_RECORDER_OK);
        input.now_us = origin;
        EXPECT_EQ(smf_recorder_start(recorder), SMF_RECORDER_OK);
    }
    ~take_fixture()
    {
        smf_recorder_free(recorder);
        std::remove(path.c_str());
    }
    void send(std::vector<uint8_t> bytes, uint64_t after_us = 0) { input.deliver(std::move(bytes), origin + after_us); }
    std::vector<event_seen> stop_and_save(uint64_t stop_after_us)
    {
        input.now_us = origin + stop_after_us;
        EXPECT_EQ(smf_recorder_stop(recorder), SMF_RECORDER_OK);
        EXPECT_EQ(smf_recorder_save(recorder, path.c_str()), SMF_RECORDER_OK) << smf_recorder_detail(recorder);
        return events_of(path);
    }
};

TEST(RecorderTest, NotesAndPedalsStillHeldAtTheStopAreLetGoAtTheStop)
{
    take_fixture take;
    take.send({0x90, 60, 100}, 0);          // ends by itself
    take.send({0x99, 36, 90}, 0);           // still sounding at the stop
    take.send({0x92, 64, 80}, 0);           // ended by a note-on of velocity 0
    take.send({0xB2, 64, 127}, 0);          // sustain down, still down
    take.send({0xB3, 66, 100}, 0);          // sostenuto down, still down
    take.send({0xB4, 64, 127}, 0);          // sustain down, then up
    take.send({0x80, 60, 0}, 500000);
    take.send({0x92, 64, 0}, 500000);
    take.send({0xB4, 64, 0}, 500000);
    take.send({0x95, 70, 1}, 500000);       // stopped by All Notes Off on its channel
    take.send({0xB5, 123, 0}, 500000);
    const std::vector<event_seen> expected = {
        {0, {0x90, 60, 100}}, {0, {0x99, 36, 90}}, {0, {0x92, 64, 80}}, {0, {0xB2, 64, 127}},
        {0, {0xB3, 66, 100}}, {0, {0xB4, 64, 127}}, {480, {0x80, 60, 0}}, {480, {0x92, 64, 0}},
        {480, {0xB4, 64, 0}}, {480, {0x95, 70, 1}}, {480, {0xB5, 123, 0}},
        // At the stop, one second in: what was still held, channel by channel.
        {960, {0xB2, 64, 0}}, {960, {0xB3, 66, 0}}, {960, {0x89, 36, 64}},
    };
    EXPECT_EQ(take.stop_and_save(1000000), expected);
}

// Packets as a system may cut them, and the messages the file must hold.
struct stream_case {
    const char *name;
    std::vector<std::vector<uint8_t>> packets;
    std::vector<std::vector<uint8_t>> messages;
    bool keep_realtime = false;
    unsigned long broken = 0;
};

TEST(RecorderTest, BytesBecomeWholeMessagesHoweverThePacketsCutThem)
{
    const uint8_t sysex_end = 0xF7;
    const std::vector<stream_case> cases = {
        {"running status", {{0x90, 60, 100, 62, 100, 64, 0}}, {{0x90, 60, 100}, {0x90, 62, 100}, {0x90, 64, 0}}},
        {"running status across packets", {{0x90, 60, 100}, {62, 100}, {64}, {0}},
         {{0x90, 60, 100}, {0x90, 62, 100}, {0x90, 64, 0}}},
        {"two-byte running status", {{0xC1, 5, 6}, {0xD1, 7, 8}}, {{0xC1, 5}, {0xC1, 6}, {0xD1, 7}, {0xD1, 8}}},
        {"a message byte by byte", {{0xE0}, {0x00}, {0x40}}, {{0xE0, 0x00, 0x40}}},
        {"real-time bytes inside a message are dropped", {{0x90, 0xF8, 60, 0xFE, 100, 0xF8}}, {{0x90, 60, 100}}},
        {"real-time bytes kept when asked", {{0x90, 0xF8, 60, 100, 0xFA}},
         {{0xF8}, {0x90, 60, 100}, {0xFA}}, true},
        {"system common ends running status", {{0x90, 60, 100, 0xF3, 1, 62, 100}}, {{0x90, 60, 100}, {0xF3, 1}}},
        {"data bytes with no status are passed over", {{60, 100, 0x80, 60, 0}}, {{0x80, 60, 0}}},
        {"system exclusive split across packets", {{0xF0, 0x7E, 0x7F}, {0x09}, {0x01, sysex_end}},
         {{0xF0, 0x7E, 0x7F, 0x09, 0x01, 0xF7}}},
        {"system exclusive with a clock inside", {{0xF0, 0x7E, 0xF8, 0x7F}, {0xF7}}, {{0xF0, 0x7E, 0x7F, 0xF7}}},
        {"system exclusive cut by a channel message", {{0xF0, 0x7E, 0x7F}, {0x90, 60, 100}}, {{0x90, 60, 100}}, false, 1},
        {"an end with no beginning", {{0x7E, 0xF7, 0x90, 60, 1}}, {{0x90, 60, 1}}},
    };
    for (const stream_case &c : cases) {
        SCOPED_TRACE(c.name);
        smf_recording recording;
        smf_recording_init(&recording);
        recording.keep_realtime = c.keep_realtime;
        take_fixture take(&recording);
        for (const std::vector<uint8_t> &packet : c.packets)
            take.send(packet);
        std::vector<std::vector<uint8_t>> seen;
        for (const event_seen &e : take.stop_and_save(0)) {
            // A kept real-time byte or system common message is an escape: F7, its length, the bytes.
            if (e.bytes[0] == 0xF7)
                seen.emplace_back(e.bytes.begin() + 2, e.bytes.end());
            else if ((e.bytes[0] & 0xF0) == 0x80 && e.bytes != c.messages.back() && c.messages.back()[0] != 0x80)
                continue;  // the stop's note-off for a note still held
            else
                seen.push_back(e.bytes);
        }
        // Notes left sounding get their note-off at the stop; only what came in is compared.
        seen.resize(std::min(seen.size(), c.messages.size() + (seen.size() > c.messages.size() ? 0 : 0)));
        EXPECT_EQ(seen, c.messages);
        smf_recorder_state state;
        smf_recorder_status(take.recorder, &state);
        EXPECT_EQ(state.broken_sysex, c.broken);
    }
}

TEST(RecorderTest, AFullQueueIsCountedAndAMessageItCutIsNotKept)
{
    smf_recording recording;
    smf_recording_init(&recording);
    recording.queue_bytes = 64;  // three packets of three bytes with their stamps
    take_fixture take(&recording);
    take.send({0x90, 60, 100});
    take.send({0x90, 62, 100});
    take.send({0xF0, 0x01, 0x02});   // a system exclusive message whose middle is lost
    for (int i = 0; i < 5; ++i)
        take.send({0x03, 0x04, 0x05});  // no room: lost
    smf_recorder_state state;
    smf_recorder_status(take.recorder, &state);  // the queue is emptied here
    EXPECT_EQ(state.overflows, 5u);
    take.send({0xF7});                // after the loss: no end of what was lost
    take.send({0x80, 60, 0});
    take.send({0x80, 62, 0});
    const std::vector<event_seen> expected = {
        {0, {0x90, 60, 100}}, {0, {0x90, 62, 100}}, {0, {0x80, 60, 0}}, {0, {0x80, 62, 0}}};
    EXPECT_EQ(take.stop_and_save(0), expected);
    smf_recorder_status(take.recorder, &state);
    EXPECT_EQ(state.overflows, 5u);
    EXPECT_EQ(state.broken_sysex, 1u);
}

// The queue between two real threads: every packet that went in comes out whole and in order
// (across the ring's wrap), and every one that found no room is counted, before the next one.
TEST(RecorderTest, TheQueueCarriesPacketsWholeBetweenTwoThreads)
{
    smf::packet_queue queue;
    ASSERT_TRUE(queue.allocate(256));
    constexpr uint64_t total = 200000;
    auto bytes_of = [](uint64_t n, std::vector<uint8_t> *out) {
        out->resize(1 + n % 40);
        for (size_t i = 0; i < out->size(); ++i)
            (*out)[i] = static_cast<uint8_t>(n * 31 + i);
    };
    uint64_t refused = 0;  // the producer's: pushes that found no room (the last one's retries too)
    std::thread producer([&] {
        std::vector<uint8_t> bytes;
        for (uint64_t n = 0; n < total; ++n) {
            bytes_of(n, &bytes);
            // The last one is retried until it goes in, so that the count of the ones before it arrives.
            while (!queue.push(bytes.data(), static_cast<uint32_t>(bytes.size()), n)) {
                ++refused;
                if (n + 1 < total)
                    break;
                std::this_thread::yield();
            }
        }
    });
    uint64_t popped = 0, lost = 0, next = 0;
    bool whole = true;
    smf::packet_head head;
    std::vector<uint8_t> got, expected;
    while (next < total) {
        if (!queue.pop(&head, &got)) {
            std::this_thread::yield();
            continue;
        }
        lost += head.lost_before;
        bytes_of(head.stamp_us, &expected);
        whole = whole && head.stamp_us >= next && got == expected;
        next = head.stamp_us + 1;
        ++popped;
    }
    producer.join();
    EXPECT_TRUE(whole) << "a packet came out cut, changed or out of order";
    EXPECT_EQ(queue.dropped(), refused);
    EXPECT_EQ(lost, refused) << "drops were not all told to the reader";
    EXPECT_LE(popped, total);
    EXPECT_GT(popped, 0u);
}

TEST(RecorderTest, TicksFollowTheChosenTempoAndTheFileCarriesIt)
{
    smf_recording recording;
    smf_recording_init(&recording);
    recording.tempo = 60;  // a quarter note a second
    take_fixture take(&recording);
    take.send({0x90, 60, 100}, 250000);
    take.send({0x80, 60, 0}, 1000000);
    take.input.now_us = origin + 1500000;
    ASSERT_EQ(smf_recorder_stop(take.recorder), SMF_RECORDER_OK);
    ASSERT_EQ(smf_recorder_save(take.recorder, take.path.c_str()), SMF_RECORDER_OK);
    int32_t tempo = 0;
    const std::vector<event_seen> expected = {{120, {0x90, 60, 100}}, {480, {0x80, 60, 0}}};
    EXPECT_EQ(events_of(take.path, &tempo), expected);
    EXPECT_EQ(tempo, 1000000);
    smf_recorder_state state;
    smf_recorder_status(take.recorder, &state);
    EXPECT_DOUBLE_EQ(state.seconds, 1.5);
}

TEST(RecorderTest, OperationsOutOfTurnAndAGoneSourceAreSaid)
{
    take_fixture take;
    EXPECT_EQ(smf_recorder_start(take.recorder), SMF_RECORDER_OUT_OF_TURN);
    EXPECT_EQ(smf_recorder_save(take.recorder, take.path.c_str()), SMF_RECORDER_OUT_OF_TURN);
    take.send({0x90, 60, 100});
    take.input.gone = true;
    smf_recorder_state state;
    smf_recorder_status(take.recorder, &state);
    EXPECT_EQ(state.source_gone, 1);
    EXPECT_EQ(state.messages, 1u);
    // What came before the source went is saved, its note ended at the stop.
    const std::vector<event_seen> expected = {{0, {0x90, 60, 100}}, {480, {0x80, 60, 64}}};
    EXPECT_EQ(take.stop_and_save(500000), expected);
}

#ifndef _WIN32
TEST(RecorderTest, AFileThatCannotBeWrittenWholeLeavesNothingThatLooksComplete)
{
    take_fixture take;
    for (int i = 0; i < 2000; ++i)
        take.send({0x90, static_cast<uint8_t>(i % 128), 100}, static_cast<uint64_t>(i) * 1000);
    take.input.now_us = origin + 3000000;
    ASSERT_EQ(smf_recorder_stop(take.recorder), SMF_RECORDER_OK);
    // A disk that fills after 1000 bytes, in a child so that the limit stays there.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit{1000, 1000};
        setrlimit(RLIMIT_FSIZE, &limit);
        const int result = smf_recorder_save(take.recorder, take.path.c_str());
        _exit(result == SMF_RECORDER_WRITE_FAILED && std::string(smf_recorder_detail(take.recorder)).find(".part") !=
                                                         std::string::npos
                  ? 0
                  : 1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the save did not fail as a write failure";
    EXPECT_TRUE(read_file(take.path).empty()) << "a file was left at the path";
    EXPECT_TRUE(read_file(take.path + ".part").empty()) << "the partial file was left";
    // The same take, with room, is saved whole.
    ASSERT_EQ(smf_recorder_save(take.recorder, take.path.c_str()), SMF_RECORDER_OK);
    EXPECT_EQ(events_of(take.path).size(), 2000u + 128u);
}
#endif

TEST(RecorderTest, AMergedTakeFollowsTheSongsDivisionAndTempoMap)
{
    // Format 1, 96 ticks a quarter: track 1 holds 500000 us a quarter, then 250000 from tick 96.
    const std::vector<uint8_t> song = {
        'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 1, 0, 2, 0, 96,
        'M', 'T', 'r', 'k', 0, 0, 0, 18, 0x00, 0xFF, 0x51, 3, 0x07, 0xA1, 0x20, 0x60, 0xFF, 0x51, 3, 0x03, 0xD0, 0x90,
        0x00, 0xFF, 0x2F, 0x00,
        'M', 'T', 'r', 'k', 0, 0, 0, 12, 0x00, 0x90, 60, 100, 0x60, 0x80, 60, 0, 0x00, 0xFF, 0x2F, 0x00};
    const std::string song_path = temp_path("song.mid");
    std::FILE *file = std::fopen(song_path.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    std::fwrite(song.data(), 1, song.size(), file);
    std::fclose(file);

    take_fixture take;
    take.send({0x91, 67, 90}, 250000);  // tick 48
    take.send({0x81, 67, 0}, 750000);   // 0.5 s to tick 96, then 0.25 s at 250000: tick 192
    take.input.now_us = origin + 750000;
    ASSERT_EQ(smf_recorder_stop(take.recorder), SMF_RECORDER_OK);
    ASSERT_EQ(smf_recorder_save_merged(take.recorder, song_path.c_str(), take.path.c_str()), SMF_RECORDER_OK)
        << smf_recorder_detail(take.recorder);
    const std::vector<uint8_t> merged = read_file(take.path);
    std::remove(song_path.c_str());
    ASSERT_GT(merged.size(), song.size());
    // The header says format 1, three tracks, the song's division; the song's tracks follow as they were.
    const std::vector<uint8_t> header = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 1, 0, 3, 0, 96};
    EXPECT_EQ(std::vector<uint8_t>(merged.begin(), merged.begin() + 14), header);
    EXPECT_EQ(std::vector<uint8_t>(merged.begin() + 14, merged.begin() + song.size()),
              std::vector<uint8_t>(song.begin() + 14, song.end()));
    // The take's track: 48 ticks, the note-on; 144 more, the note-off; the end.
    const std::vector<uint8_t> track = {'M', 'T', 'r', 'k', 0, 0, 0, 13, 0x30, 0x91, 67, 90,
                                        0x81, 0x10, 0x81, 67, 0, 0x00, 0xFF, 0x2F, 0x00};
    EXPECT_EQ(std::vector<uint8_t>(merged.begin() + song.size(), merged.end()), track);
}

}  // namespace
