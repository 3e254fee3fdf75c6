// Plays one of the benchmark songs on device 1 (the first system port) with the real player and
// writes, for the JACK timing script, when each message was due and when it was handed over:
//   anchor MS NS        the player's clock reading at its first reset (timeGetTime ms), and
//                       CLOCK_MONOTONIC then
//   due NS              exact song time of each channel message of the song, in order
//   send RAW MONO HEX   each short message as it goes to the device: CLOCK_MONOTONIC_RAW
//                       (jack_get_time's clock), CLOCK_MONOTONIC (the player's), its bytes
//
//   jack_timing_probe demo|mixed|chords OUTPUT [COUNT]
//
// The stamps come from the player's own calls through linker wraps of midiOutReset and
// midiOutShortMsg (bench/CMakeLists.txt); the player and the device backend are untouched.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "bench_songs.h"
#include "midi_out.h"
#include "smf_player.h"

MMRESULT real_reset(HMIDIOUT) __asm__("__real__Z12midiOutResetP15midi_out_device");
MMRESULT real_short(HMIDIOUT, DWORD) __asm__("__real__Z15midiOutShortMsgP15midi_out_devicej");
MMRESULT stamped_reset(HMIDIOUT) __asm__("__wrap__Z12midiOutResetP15midi_out_device");
MMRESULT stamped_short(HMIDIOUT, DWORD) __asm__("__wrap__Z15midiOutShortMsgP15midi_out_devicej");

namespace {

struct send_stamp {
    int64_t raw_ns, mono_ns;
    DWORD message;
};

std::vector<send_stamp> sends;
bool anchored = false;
DWORD anchor_ms = 0;
int64_t anchor_ns = 0;

int64_t read_ns(clockid_t clock)
{
    timespec now;
    clock_gettime(clock, &now);
    return static_cast<int64_t>(now.tv_sec) * 1000000000LL + now.tv_nsec;
}

}  // namespace

MMRESULT stamped_reset(HMIDIOUT handle)
{
    if (!anchored) {
        anchored = true;
        anchor_ms = timeGetTime();
        anchor_ns = read_ns(CLOCK_MONOTONIC);
    }
    return real_reset(handle);
}

MMRESULT stamped_short(HMIDIOUT handle, DWORD message)
{
    // Both clocks are read before the send, as close together as two reads go.
    send_stamp s{read_ns(CLOCK_MONOTONIC_RAW), read_ns(CLOCK_MONOTONIC), message};
    MMRESULT result = real_short(handle, message);
    sends.push_back(s);
    return result;
}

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
    int ending = smf_play_with(plan.writer, &request);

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
