// The demo program's flow on the device named by the argument (default 1, the first system
// port): writes test.mid in the current folder, plays the demo melody there and saves it, step by
// step as app/demo_flow.cpp does, through the library's own player and devices.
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

#include "demo_song.h"
#include "smf_player.h"
#include "smf_writer.h"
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

}  // namespace

int main(int argc, char **argv)
{
    const char *stamps = std::getenv("SMF_SEND_STAMPS");
    sends.reserve(4096);
    stamping_hooks hooks;
    hooks.reset = stamp_reset;
    hooks.short_message = stamp_send;

    smf_console_setup();
    smf_catch_interrupts();
    smf_writer *writer = smf_open("test.mid");
    if (!writer) {
        std::printf("メモリが足りないため曲を作成できませんでした\n");
        return 1;
    }
    compose_demo_song(writer);
    smf_playback request;
    smf_playback_init(&request);
    request.device_id = argc > 1 ? static_cast<unsigned>(std::strtoul(argv[1], nullptr, 10)) : 1;
    smf::play_song(writer, &request, stamping_setup(&hooks));
    smf_close(writer);
    write_stamps(stamps);
    smf_finish_interrupt();  // after Ctrl+C the song is saved, then the program ends as interrupted
    return 0;
}
