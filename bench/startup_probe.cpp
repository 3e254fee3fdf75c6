// The demo's flow (run_demo) on a device, as the program runs it, with the moments the start-up
// benchmark needs written to file descriptor 3 as "NAME NANOSECONDS" lines, CLOCK_MONOTONIC_RAW:
//   main    main() begins
//   opened  the device has opened (for device 0 with a WAV file: the file's frame 0)
//   reset   the first message goes to the device (the reset before playback)
//   note    the first note goes to the device
//
//   startup_probe DEVICE [WAV]   device 0 renders to WAV instead of the speakers
//
// The moments come from the player's own calls to a device wrapped around the real one
// (stamping_device.h); the flow is the demo's (app/demo_flow.cpp) step by step.
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <unistd.h>

#include "demo_song.h"
#include "smf_player.h"
#include "smf_writer.h"
#include "stamping_device.h"

namespace {

constexpr int stamp_fd = 3;
bool reset_seen = false;
bool note_seen = false;

void stamp(const char *name)
{
    timespec now;
    clock_gettime(CLOCK_MONOTONIC_RAW, &now);
    char line[64];
    int length = std::snprintf(line, sizeof line, "%s %lld\n", name,
                               static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec);
    if (length > 0 && write(stamp_fd, line, static_cast<size_t>(length)) < 0)
        return;  // no one listens: a run by hand
}

void stamp_opened()
{
    stamp("opened");
}

void stamp_reset()
{
    if (!reset_seen) {
        reset_seen = true;
        stamp("reset");
    }
}

void stamp_note(uint32_t message, uint32_t)
{
    if (!note_seen && (message & 0xF0) == 0x90) {
        note_seen = true;
        stamp("note");
    }
}

}  // namespace

int main(int argc, char **argv)
{
    stamp("main");
    unsigned device = argc > 1 ? static_cast<unsigned>(std::strtoul(argv[1], nullptr, 10)) : 1;
    stamping_hooks hooks;
    hooks.opened = stamp_opened;
    hooks.reset = stamp_reset;
    hooks.short_message = stamp_note;
    hooks.wav_path = argc > 2 ? argv[2] : nullptr;
    hooks.wav_real_time = true;

    smf_console_setup();
    smf_catch_interrupts();
    smf_writer *writer = smf_open("test.mid");
    if (!writer)
        return 1;
    compose_demo_song(writer);
    smf_playback request;
    smf_playback_init(&request);
    request.device_id = device;
    smf::play_song(writer, &request, stamping_setup(&hooks));
    smf_close(writer);
    smf_finish_interrupt();
    return 0;
}
