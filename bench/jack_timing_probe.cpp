// Plays one of the benchmark songs on device 1 (the first system port) with the real player and
// writes, for the JACK timing script, when each message was due and when it was handed over:
//   anchor MS NS        the player's clock reading at its first reset (its milliseconds), and
//                       CLOCK_MONOTONIC then
//   due NS              exact song time of each channel message of the song, in order
//   send RAW MONO HEX   each short message as it goes to the device: CLOCK_MONOTONIC_RAW
//                       (jack_get_time's clock), CLOCK_MONOTONIC (the player's), its bytes
//
//   jack_timing_probe demo|mixed|chords OUTPUT [COUNT]
//
// The stamps come from the player's own calls to a device wrapped around the real one
// (stamping_device.h); the player and the device backend are the library's.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "bench_songs.h"
#include "clock.h"
#include "smf_player.h"
#include "stamping_device.h"

namespace {

struct send_stamp {
    int64_t raw_ns, mono_ns;
    uint32_t message;
    uint32_t due_ms;
};

std::vector<send_stamp> sends;
bool anchored = false;
uint32_t anchor_ms = 0;
int64_t anchor_ns = 0;

int64_t read_ns(clockid_t clock)
{
    timespec now;
    clock_gettime(clock, &now);
    return static_cast<int64_t>(now.tv_sec) * 1000000000LL + now.tv_nsec;
}

void stamped_reset()
{
    if (!anchored) {
        anchored = true;
        anchor_ms = smf::system_clock().now_ms();
        anchor_ns = read_ns(CLOCK_MONOTONIC);
    }
}

// Both clocks are read before the send, as close together as two reads go.
void stamped_short(uint32_t message, uint32_t due_ms)
{
    sends.push_back({read_ns(CLOCK_MONOTONIC_RAW), read_ns(CLOCK_MONOTONIC), message, due_ms});
}

}  // namespace

int main(int argc, char **argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: jack_timing_probe demo|mixed|chords OUTPUT [COUNT]\n");
        return 2;
    }
    const std::string which = argv[1];
    int count = argc > 3 ? std::atoi(argv[3]) : 0;
    song_plan plan = which == "mixed" ? mixed_song(count > 0 ? count : 200)
                     : which == "chords" ? chord_song(count > 0 ? count : 20)
                                         : demo_song();
    sends.reserve(1 << 16);
    smf_playback request;
    smf_playback_init(&request);
    request.device_id = 1;
    stamping_hooks hooks;
    hooks.reset = stamped_reset;
    hooks.short_message = stamped_short;
    int ending = smf::play_song(plan.writer, &request, stamping_setup(&hooks));

    FILE *out = std::fopen(argv[2], "w");
    if (!out)
        return 2;
    std::fprintf(out, "anchor %u %lld\n", anchor_ms, static_cast<long long>(anchor_ns));
    for (int64_t ns : plan.exact_ns)
        std::fprintf(out, "due %lld\n", static_cast<long long>(ns));
    for (const send_stamp &s : sends) {
        std::fprintf(out, "send %lld %lld", static_cast<long long>(s.raw_ns), static_cast<long long>(s.mono_ns));
        for (int i = 0; i < 3; ++i)
            std::fprintf(out, " %02x", (s.message >> (8 * i)) & 0xFF);
        std::fprintf(out, "\n");
    }
    std::fclose(out);
    song_close(plan);
    return ending == SMF_PLAY_END_OF_TRACK ? 0 : 1;
}
