// Playbacks at once in one process, each on a thread of its own: two on the system's clock and one
// rendering device 0 into a WAV file on the rendering's own clock. None moves another's time, and
// each thread holds its own fine timer slack while it plays and has its own back afterwards.
// Judged by what cannot happen under load: a message before its due time, or a slack never set.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>
#include <ctime>
#include <memory>
#include <thread>
#include <vector>

#include <sched.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "clock.h"
#include "list_builder.h"
#include "play_song.h"
#include "smf_writer.h"

namespace {

struct arrival {
    uint64_t at_us;          // the system clock when the message came
    unsigned long slack_ns;  // the playing thread's timer slack then
};

struct stamping_device final : smf::device {
    std::vector<arrival> *arrivals;
    uint64_t *anchor_us;

    // Short messages are stamped.
    int send(const uint8_t *, uint32_t, uint32_t, smf::message_kind kind) override
    {
        if (kind == smf::MESSAGE_SHORT)
            arrivals->push_back({smf::system_clock().now_us(), static_cast<unsigned long>(prctl(PR_GET_TIMERSLACK, 0, 0, 0, 0))});
        return smf::DEVICE_OK;
    }
    int silence() override
    {
        // The player reads its start on the clock just before its first reset.
        if (*anchor_us == 0)
            *anchor_us = smf::system_clock().now_us() / 1000 * 1000;
        return smf::DEVICE_OK;
    }
    int release() override { return smf::DEVICE_OK; }
};

// The system's clock without real-time scheduling, which zeroes a thread's timer slack by itself:
// the slack then shows what the clock set for the playback.
struct ordinary_clock final : smf::clock {
    smf::clock &system = smf::system_clock();
    uint64_t now_us() override { return system.now_us(); }
    uint32_t now_ms() override { return system.now_ms(); }
    void sleep_ms(uint32_t ms, const int *stop) override { system.sleep_ms(ms, stop); }
    void playback_begins() override { system.playback_begins(); }
    void playback_ends() override { system.playback_ends(); }
};

struct thread_run {
    std::vector<arrival> arrivals;
    uint64_t anchor_us = 0;
    unsigned long slack_before = 0, slack_after = 0;
    int ending = -1;
};

std::unique_ptr<smf::device> open_stamping(const smf::open_request &, smf::open_failure *, void *context)
{
    thread_run *run = static_cast<thread_run *>(context);
    std::unique_ptr<stamping_device> device(new stamping_device);
    device->arrivals = &run->arrivals;
    device->anchor_us = &run->anchor_us;
    return device;
}

void play_notes(thread_run *run, const smf_writer *song)
{
    run->slack_before = static_cast<unsigned long>(prctl(PR_GET_TIMERSLACK, 0, 0, 0, 0));
    smf_playback request;
    smf_playback_init(&request);
    request.quiet = 1;
    ordinary_clock clock;
    run->ending = smf::play_song(song, &request, {&clock, open_stamping, run});
    run->slack_after = static_cast<unsigned long>(prctl(PR_GET_TIMERSLACK, 0, 0, 0, 0));
}

TEST(SideBySide, EachPlaybackKeepsItsOwnTimeAndTimerSlack)
{
    smf_writer *song = smf::list_new();
    ASSERT_NE(nullptr, song);
    const uint8_t note[3] = {0x90, 60, 100};
    for (int i = 0; i < 5; ++i)  // 57 ticks: 59.375 ms at 500000 us a quarter note and 480 ticks
        ASSERT_EQ(SMF_PUT_OK, smf::list_append(song, 57, note, 3));
    // Two minutes of notes rendered as fast as they go: its clock runs far ahead of the system's.
    smf_writer *long_song = smf::list_new();
    ASSERT_NE(nullptr, long_song);
    for (int i = 0; i < 480; ++i)
        ASSERT_EQ(SMF_PUT_OK, smf::list_append(long_song, 240, note, 3));
    const std::string wav = testing::TempDir() + "side_by_side.wav";
    int rendered = -1;
    // A rendering runs at the program's own priority: it never waits for a clock, so real-time
    // scheduling would only starve the machine's other processes for as long as it renders.
    std::atomic<pid_t> render_tid{0};
    std::atomic<bool> render_done{false};
    std::atomic<int> render_raised{0};
    std::thread watcher([&] {
        while (!render_done.load()) {
            pid_t tid = render_tid.load();
            if (tid != 0 && (sched_getscheduler(tid) & ~SCHED_RESET_ON_FORK) == SCHED_FIFO)
                ++render_raised;
            std::this_thread::sleep_for(std::chrono::microseconds(500));
        }
    });
    std::thread render([&] {
        render_tid = static_cast<pid_t>(syscall(SYS_gettid));
        smf_playback request;
        smf_playback_init(&request);
        request.quiet = 1;
        request.wav_path = wav.c_str();
        rendered = smf_play_with(long_song, &request);
        render_done = true;
    });

    thread_run first, second;
    std::thread a(play_notes, &first, song);
    std::thread b(play_notes, &second, song);
    a.join();
    b.join();
    render.join();
    watcher.join();
    EXPECT_EQ(0, render_raised.load()) << "the rendering ran at real-time priority";
    if (rendered == SMF_PLAY_NO_DEVICE)
        std::printf("device 0 did not open here: the rendering did not run beside the others\n");
    else
        EXPECT_EQ(SMF_PLAY_END_OF_TRACK, rendered);
    std::remove(wav.c_str());
    smf_close(long_song);
    for (const thread_run *run : {&first, &second}) {
        SCOPED_TRACE(run == &first ? "first thread" : "second thread");
        EXPECT_EQ(SMF_PLAY_END_OF_TRACK, run->ending);
        ASSERT_EQ(5u, run->arrivals.size());
        for (size_t i = 0; i < run->arrivals.size(); ++i) {
            // Due at the whole millisecond of 59.375 ms steps after the start.
            uint64_t due_us = run->anchor_us + (i + 1) * 59375 / 1000 * 1000;
            EXPECT_GE(run->arrivals[i].at_us, due_us) << "message " << i << " came early";
            EXPECT_EQ(1u, run->arrivals[i].slack_ns) << "message " << i;
        }
        EXPECT_EQ(run->slack_before, run->slack_after);
    }
    smf_close(song);
}

}  // namespace
