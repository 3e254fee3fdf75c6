// What a listener hears change on device 0, through the MIDI output operations and a WAV file
// rendered in real time, measured with sox: the volume controller, a program change, a GM reset
// bringing the volume back, and a reset silencing notes the sustain pedal holds.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "listening.h"
#include "clock.h"
#include "live_wav.h"
#include "temp_files.h"

namespace {

constexpr int reset_step = -1;  // a step that resets the device instead of sending

struct step {
    int at_ms;         // after opening
    const char *hex;   // a short message, a system exclusive one, or null with reset_step
    int kind = 0;
};

struct window {
    double from_ms, to_ms;
};

struct change_case {
    const char *what;
    std::vector<step> steps;
    int end_ms;        // when the device is closed
    window before, after;
    double low, high;  // bounds of the RMS ratio after / before
};

// Organ notes on channels 0 and 15, held by the sustain pedal after their keys are released at
// 200 ms, followed by more steps.
std::vector<step> pedal_held_notes(std::vector<step> more = {})
{
    std::vector<step> steps = {{0, "C0 13"}, {0, "CF 13"}, {0, "B0 40 7F"}, {0, "BF 40 7F"},
                               {0, "90 3C 64"}, {0, "9F 43 64"}, {200, "80 3C 40"}, {200, "8F 43 40"}};
    steps.insert(steps.end(), more.begin(), more.end());
    return steps;
}

// Piano is program 0, the GM default; 19 is a church organ, which holds its level.
const change_case cases[] = {
    {"a piano note dies away", {{0, "90 3C 64"}}, 1400, {100, 300}, {1100, 1300}, 0.0, 0.5},
    {"after program change 19 the same note holds", {{0, "C0 13"}, {0, "90 3C 64"}}, 1400, {100, 300}, {1100, 1300},
     0.7, 1.4},
    {"controller 7 at 40 lowers the level to about (40/100)^2",
     {{0, "C0 13"}, {0, "90 3C 64"}, {600, "B0 07 28"}}, 1200, {300, 550}, {900, 1150}, 0.08, 0.3},
    {"a GM reset brings the volume back to its default",
     {{0, "C0 13"}, {0, "B0 07 28"}, {0, "90 3C 64"}, {600, "F0 7E 7F 09 01 F7"}, {610, "C0 13"}, {610, "90 3C 64"}},
     1200, {300, 550}, {900, 1150}, 3.5, 12.0},
    // The reset stops the note at once; the reverb it fed dies away over the next few hundred
    // milliseconds, as it would on any synthesizer, so the silence is measured after that.
    // On the first and the last channel, so that a reset must reach every channel.
    {"pedal-held notes on channels 0 and 15 sound on", pedal_held_notes(), 1250, {300, 550}, {1000, 1200},
     0.7, 1.4},
    {"a reset silences pedal-held notes on channels 0 and 15",
     pedal_held_notes({{600, nullptr, reset_step}}), 1250, {300, 550}, {1000, 1200}, 0.0, 0.01},
};

int send(smf::device &device, const std::vector<uint8_t> &bytes)
{
    const smf::message_kind kind = bytes[0] < 0xF0 ? smf::MESSAGE_SHORT : smf::MESSAGE_LONG;
    return device.send(bytes.data(), static_cast<uint32_t>(bytes.size()), smf::system_clock().now_ms(), kind);
}

void wait_until(uint32_t opened, int at_ms)
{
    smf::clock &clock = smf::system_clock();
    int32_t left = static_cast<int32_t>(opened + static_cast<uint32_t>(at_ms) - clock.now_ms());
    if (left > 0)
        clock.sleep_ms(static_cast<uint32_t>(left), nullptr);
}

// Plays the steps in real time on device 0 into wav; false when the device did not open.
bool play_steps(const change_case &c, const std::string &wav)
{
    smf::open_failure failure;
    std::unique_ptr<smf::device> device = open_live_wav(wav.c_str(), &failure);
    if (!device)
        return false;
    uint32_t opened = smf::system_clock().now_ms();  // the file starts as the device opens
    for (const step &s : c.steps) {
        wait_until(opened, s.at_ms);
        if (s.kind == reset_step)
            EXPECT_EQ(smf::DEVICE_OK, device->silence());
        else
            EXPECT_EQ(smf::DEVICE_OK, send(*device, hex_bytes(s.hex))) << s.hex;
    }
    wait_until(opened, c.end_ms);
    device.reset();
    return true;
}

TEST(HeardChanges, EachChangeIsHeard)
{
    for (const change_case &c : cases) {
        SCOPED_TRACE(c.what);
        const std::string wav = temp_path("change.wav");
        ASSERT_TRUE(play_steps(c, wav)) << "device 0 did not open";
        double before = rms_between(wav, c.before.from_ms, c.before.to_ms);
        double after = rms_between(wav, c.after.from_ms, c.after.to_ms);
        ASSERT_GT(before, 0.0) << "nothing heard before the change";
        double ratio = after / before;
        std::printf("%-60s RMS %.5f then %.5f: ratio %.4f\n", c.what, before, after, ratio);
        EXPECT_GE(ratio, c.low);
        EXPECT_LE(ratio, c.high);
        std::remove(wav.c_str());
    }
}

}  // namespace
