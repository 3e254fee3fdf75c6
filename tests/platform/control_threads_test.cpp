// A playback on the system's clock controlled from other threads at once: pauses, seeks, tempo
// changes, positions read. Judged by what cannot happen whatever the load: a message between a
// pause's silence and the resume, a position outside the song, a playback that does not end when
// stopped. Under ThreadSanitizer (the sanitizer stage) it also shows the calls free of races.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "clock.h"
#include "control.h"
#include "list_builder.h"
#include "play_song.h"
#include "smf_writer.h"

namespace {

// The player thread adds messages while the test threads read them, so every access holds lock.
struct heard {
    std::mutex lock;
    std::vector<std::vector<uint8_t>> messages;

    size_t count()
    {
        std::lock_guard<std::mutex> hold(lock);
        return messages.size();
    }
};

// Keeps each short message as three bytes, taken from the packed value starting with its lowest
// byte. Other kinds are accepted and dropped.
struct recording_device final : smf::device {
    heard *into;

    // Short messages only.
    int send(const uint8_t *bytes, uint32_t length, uint32_t, smf::message_kind kind) override
    {
        if (kind == smf::MESSAGE_SHORT) {
            const uint32_t message = smf::packed_short(bytes, length);
            std::lock_guard<std::mutex> hold(into->lock);
            into->messages.push_back({static_cast<uint8_t>(message), static_cast<uint8_t>(message >> 8),
                                      static_cast<uint8_t>(message >> 16)});
        }
        return smf::DEVICE_OK;
    }
    int silence() override { return smf::DEVICE_OK; }
    int release() override { return smf::DEVICE_OK; }
};

// The opener handed to play_song ignores the request and never fails. The context is the heard the
// messages go into.
std::unique_ptr<smf::device> open_recording(const smf::open_request &, smf::open_failure *, void *context)
{
    std::unique_ptr<recording_device> device(new recording_device);
    device->into = static_cast<heard *>(context);
    return device;
}

// Polls for up to about two seconds in 1 ms steps and reports whether done became true.
bool wait_for(const std::function<bool()> &done)
{
    for (int i = 0; i < 2000; ++i) {
        if (done())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}

TEST(ControlThreads, CallsFromSeveralThreadsWhilePlaying)
{
    // Notes 100 ms long, one every 20 ms, for 3 s: five always sound.
    smf_writer *song = smf::list_new();
    ASSERT_NE(nullptr, song);
    for (int i = 0; i < 150; ++i) {
        const uint8_t on[3] = {0x90, static_cast<uint8_t>(30 + i % 60), 100};
        // From the sixth note on, each note-on is followed at delta 0 by the note-off of the note
        // five earlier. Keys cycle through 30 to 89.
        ASSERT_EQ(SMF_PUT_OK, smf::list_append(song, i == 0 ? 0 : 19, on, 3));
        if (i >= 5) {
            const uint8_t off[3] = {0x80, static_cast<uint8_t>(30 + (i - 5) % 60), 64};
            ASSERT_EQ(SMF_PUT_OK, smf::list_append(song, 0, off, 3));
        }
    }
    const double length = smf_song_length(song, nullptr);
    smf_playback request;
    smf_playback_init(&request);
    request.quiet = 1;
    request.loops = 0;
    // The player is created before play_song runs on its own thread, so the control calls below
    // have it to act on.
    smf_player *player = smf::player_create(song, &request);
    ASSERT_NE(nullptr, player);
    heard device;
    int ending = -1;
    std::thread playing([&] {
        ending = smf::play_song(song, &request, {&smf::system_clock(), open_recording, &device}, player);
    });

    // More than 20 messages means playback is well under way before it is paused.
    ASSERT_TRUE(wait_for([&] { return device.count() > 20; }));
    // Nothing between the pause's silence (note-offs of velocity 0) and the resume.
    EXPECT_EQ(SMF_CONTROL_OK, smf_player_pause(player));
    // The pause is complete once the last message heard is a note-off of velocity 0.
    ASSERT_TRUE(wait_for([&] {
        std::lock_guard<std::mutex> hold(device.lock);
        return !device.messages.empty() && device.messages.back()[0] == 0x80 && device.messages.back()[2] == 0;
    }));
    size_t silenced = device.count();
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    // Over 150 ms of playing, notes every 20 ms would have added several messages, so the count
    // must not move.
    EXPECT_EQ(silenced, device.count());
    EXPECT_EQ(1, smf_player_paused(player));
    EXPECT_EQ(SMF_CONTROL_OK, smf_player_resume(player));
    ASSERT_TRUE(wait_for([&] { return device.count() > silenced; }));

    std::atomic<bool> running{true};
    std::vector<std::thread> callers;
    for (int k = 0; k < 3; ++k) {
        callers.emplace_back([&, k] {
            // Each caller gets its own seed and a linear congruential sequence, drawing seeks
            // within 0 to 3 s, tempos from 0.25 to 4.0, pauses and resumes.
            uint32_t seed = 12345u + k;
            while (running.load()) {
                seed = seed * 1664525u + 1013904223u;
                switch (seed % 5) {
                case 0: smf_player_seek(player, (seed >> 8) % 3000 / 1000.0); break;
                case 1: smf_player_set_tempo(player, 0.25 + (seed >> 8) % 3751 / 1000.0); break;
                case 2: smf_player_pause(player); break;
                case 3: smf_player_resume(player); break;
                default: break;
                }
                // Whatever the other threads just did, the position stays within the song.
                double at = smf_player_position(player);
                EXPECT_GE(at, 0.0);
                EXPECT_LE(at, length);
                // Results are ignored. These reads are made so that races with the player show
                // under ThreadSanitizer.
                smf_player_paused(player);
                smf_player_tempo(player);
                smf_player_ended(player, nullptr);
                std::this_thread::sleep_for(std::chrono::microseconds(300 + seed % 2000));
            }
        });
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(600));
    running = false;
    for (std::thread &caller : callers)
        caller.join();
    // A caller may have left playback paused, and stop must still end it with SMF_PLAY_STOPPED.
    smf_player_stop(player);
    EXPECT_EQ(SMF_PLAY_STOPPED, smf_player_wait(player));
    playing.join();
    // ending is read only after the playing thread has been joined.
    EXPECT_EQ(SMF_PLAY_STOPPED, ending);
    // The player is freed only once its playback has ended, and the song closed after it.
    smf_player_free(player);
    smf_close(song);
}

}  // namespace
