// The player's own account of when it sent what, for a program linked with it (play_demo_on):
// the link wraps midiOutReset and midiOutShortMsg (tests/e2e/CMakeLists.txt), so the player and
// the device backend are the program's own, untouched. When SMF_SEND_STAMPS names a file, the
// program writes there as it ends:
//   anchor NS          CLOCK_MONOTONIC at the first reset, i.e. when the player read its clock
//                      to start the song (its millisecond clock is CLOCK_MONOTONIC truncated)
//   send NS HEX HEX..  CLOCK_MONOTONIC just before each short message went to the device, and
//                      the message's bytes
// These judge the player's schedule on any machine; what a receiver stamps on a JACK server's
// frame clock does not once the server loses cycles.
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <vector>

#include "midi_out.h"

// The C++ names of the two operations on Linux (HMIDIOUT a pointer, DWORD unsigned); a wrong
// one fails the link.
MMRESULT real_reset(HMIDIOUT) __asm__("__real__Z12midiOutResetP15midi_out_device");
MMRESULT real_short(HMIDIOUT, DWORD) __asm__("__real__Z15midiOutShortMsgP15midi_out_devicej");
MMRESULT stamped_reset(HMIDIOUT) __asm__("__wrap__Z12midiOutResetP15midi_out_device");
MMRESULT stamped_short(HMIDIOUT, DWORD) __asm__("__wrap__Z15midiOutShortMsgP15midi_out_devicej");

namespace {

long long monotonic_ns()
{
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec;
}

// Kept in memory while playing (no file writes on the player's thread), written at exit.
struct stamps {
    const char *path = std::getenv("SMF_SEND_STAMPS");
    long long anchor_ns = -1;
    std::vector<std::pair<long long, DWORD>> sends;

    stamps()
    {
        if (path)
            sends.reserve(4096);
    }
    ~stamps()
    {
        FILE *out = path ? std::fopen(path, "w") : nullptr;
        if (!out)
            return;
        std::fprintf(out, "anchor %lld\n", anchor_ns);
        for (const auto &[ns, message] : sends) {
            std::fprintf(out, "send %lld", ns);
            for (int i = 0; i < 3; ++i)
                std::fprintf(out, " %02x", (message >> (8 * i)) & 0xFF);
            std::fprintf(out, "\n");
        }
        std::fclose(out);
    }
} recorded;

}  // namespace

MMRESULT stamped_reset(HMIDIOUT handle)
{
    if (recorded.path && recorded.anchor_ns < 0)
        recorded.anchor_ns = monotonic_ns();
    return real_reset(handle);
}

MMRESULT stamped_short(HMIDIOUT handle, DWORD message)
{
    if (recorded.path)
        recorded.sends.emplace_back(monotonic_ns(), message);
    return real_short(handle, message);
}
