// The demo's flow (run_demo) on a device, as the program runs it, with the moments the start-up
// benchmark needs written to file descriptor 3 as "NAME NANOSECONDS" lines, CLOCK_MONOTONIC_RAW:
//   main    main() begins
//   opened  midiOutOpen has returned (for device 0 with a WAV file: the file's frame 0)
//   reset   the first message goes to the device (the reset before playback)
//   note    the first note goes to the device
//
//   startup_probe DEVICE [WAV]   device 0 renders to WAV instead of the speakers
//
// The moments come from the player's own calls: the link wraps midiOutOpen, midiOutReset and
// midiOutShortMsg (bench/CMakeLists.txt), so the program is the demo's, untouched.
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <unistd.h>

#include "demo_flow.h"
#include "midi_out.h"
#include "synth_output.h"

// The C++ names of the three operations on LP64 Linux; a wrong one fails the link.
MMRESULT real_open(HMIDIOUT *, UINT, DWORD_PTR, DWORD_PTR, DWORD) __asm__("__real__Z11midiOutOpenPP15midi_out_devicejmmj");
MMRESULT real_reset(HMIDIOUT) __asm__("__real__Z12midiOutResetP15midi_out_device");
MMRESULT real_short(HMIDIOUT, DWORD) __asm__("__real__Z15midiOutShortMsgP15midi_out_devicej");
MMRESULT stamped_open(HMIDIOUT *, UINT, DWORD_PTR, DWORD_PTR, DWORD) __asm__("__wrap__Z11midiOutOpenPP15midi_out_devicejmmj");
MMRESULT stamped_reset(HMIDIOUT) __asm__("__wrap__Z12midiOutResetP15midi_out_device");
MMRESULT stamped_short(HMIDIOUT, DWORD) __asm__("__wrap__Z15midiOutShortMsgP15midi_out_devicej");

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

}  // namespace

MMRESULT stamped_open(HMIDIOUT *handle, UINT device, DWORD_PTR callback, DWORD_PTR instance, DWORD flags)
{
    MMRESULT result = real_open(handle, device, callback, instance, flags);
    stamp("opened");
    return result;
}

MMRESULT stamped_reset(HMIDIOUT handle)
{
    if (!reset_seen) {
        reset_seen = true;
        stamp("reset");
    }
    return real_reset(handle);
}

MMRESULT stamped_short(HMIDIOUT handle, DWORD message)
{
    if (!note_seen && (message & 0xF0) == 0x90) {
        note_seen = true;
        stamp("note");
    }
    return real_short(handle, message);
}

int main(int argc, char **argv)
{
    stamp("main");
    unsigned device = argc > 1 ? static_cast<unsigned>(std::strtoul(argv[1], nullptr, 10)) : 1;
    if (argc > 2 && platform_synth_render_to_wav(argv[2]) != 0)
        return 1;
    return run_demo(device);
}
