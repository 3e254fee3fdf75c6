// The demo program's flow on the device named by the argument (default 1, the first system
// port): the demo's own flow (app/demo_flow.cpp), writing test.mid in the current folder, through
// the library's own player and devices.
//
// The player's own account of when it sent what, when SMF_SEND_STAMPS names a file, written there
// as the program ends (the device is wrapped to see the player's calls; stamps are kept in memory
// while playing):
//   anchor NS          CLOCK_MONOTONIC at the first reset, i.e. when the player read its clock
//                      to start the song (its millisecond clock is CLOCK_MONOTONIC truncated)
//   send NS HEX HEX..  CLOCK_MONOTONIC just before each short message went to the device, and
//                      the message's bytes
// These judge the player's schedule on any machine; what a receiver stamps on a JACK server's
// frame clock does not once the server loses cycles.
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <utility>
#include <vector>

#include "demo_flow.h"
#include "smf_player.h"
#include "stamping_device.h"

namespace {

long long monotonic_ns()
{
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec;
}

long long anchor_ns = -1;
std::vector<std::pair<long long, uint32_t>> sends;

void stamp_reset()
{
    if (anchor_ns < 0)
        anchor_ns = monotonic_ns();
}

void stamp_send(uint32_t message, uint32_t)
{
    sends.emplace_back(monotonic_ns(), message);
}

void write_stamps(const char *path)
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

stamping_hooks hooks;

int play_stamped(const smf_writer *writer, smf_playback *request)
{
    return smf::play_song(writer, request, stamping_setup(&hooks));
}

}  // namespace

int main(int argc, char **argv)
{
    sends.reserve(4096);
    hooks.reset = stamp_reset;
    hooks.short_message = stamp_send;
    // The stamps are written as the program ends normally, the song played and saved.
    static const char *const stamps = std::getenv("SMF_SEND_STAMPS");
    std::atexit([] { write_stamps(stamps); });
    return run_demo(argc > 1 ? static_cast<unsigned>(std::strtoul(argv[1], nullptr, 10)) : 1, play_stamped);
}
