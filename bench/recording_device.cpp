/*
 * Provides a MIDI device that records only the arrival time of each message, on CLOCK_MONOTONIC,
 * in one process-wide recording. The play helpers hand smf::play_song the system clock and a
 * factory for this device, and the first reset after recording_clear also records its time on both
 * clocks.
 */
#include "recording_device.h"

#include <ctime>
#include <memory>

#include "clock.h"
#include "play_song.h"

namespace {

// Every recording device writes here, so one clear resets what all of them have recorded.
recording the_recording;

struct recording_device final : smf::device {
    void (*on_reset)() = nullptr;

    int send(const uint8_t *, uint32_t, uint32_t, smf::message_kind) override
    {
        // The message's bytes and kind are ignored; only its arrival time is kept.
        the_recording.arrival_ns.push_back(monotonic_ns());
        return smf::DEVICE_OK;
    }
    int silence() override
    {
        if (on_reset)
            on_reset();
        // Only the first reset after a clear is stamped; later resets still call on_reset.
        if (the_recording.first_reset_ns < 0) {
            the_recording.first_reset_clock_ms = smf::system_clock().now_ms();
            the_recording.first_reset_ns = monotonic_ns();
        }
        return smf::DEVICE_OK;
    }
    int release() override { return smf::DEVICE_OK; }
};

// Devices opened this way have no on_reset.
std::unique_ptr<smf::device> open_recording(const smf::open_request &, smf::open_failure *, void *)
{
    return std::unique_ptr<smf::device>(new recording_device);
}

}  // namespace

std::unique_ptr<smf::device> recording_device_new(void (*on_reset)())
{
    std::unique_ptr<recording_device> device(new recording_device);
    device->on_reset = on_reset;
    return device;
}

int64_t monotonic_ns()
{
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

recording &recording_now() { return the_recording; }

void recording_clear()
{
    the_recording = recording{};
    // Reserving 65536 slots keeps send from reallocating during most timed runs.
    the_recording.arrival_ns.reserve(1 << 16);
}

int recording_play(const smf_writer *writer)
{
    smf_playback request;
    smf_playback_init(&request);
    request.quiet = 1;
    return smf::play_song(writer, &request, {&smf::system_clock(), open_recording, nullptr});
}

int recording_play_with(const smf_writer *writer, smf_playback *request, smf_player *player)
{
    return smf::play_song(writer, request, {&smf::system_clock(), open_recording, nullptr}, player);
}
