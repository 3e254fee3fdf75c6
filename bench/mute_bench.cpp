// How soon a mute silences its channel: from smf_player_set_channel_mask (what smfplay's keys 1..0
// call, at once on the key's arrival) to the last note-off of the notes the channel sounded at the
// call, handed to device 0 (FluidSynth rendering in real time into a WAV file, on the system's
// clock). Beside it, in the same run, the obvious alternative: a mute that only keeps new notes
// back, whose channel goes silent when the song's own note-offs of those notes come.
//   mute_bench [--trials N]
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

#include "control.h"
#include "list_builder.h"
#include "play_song.h"
#include "recording_device.h"
#include "smf_player.h"
#include "stamping_device.h"

namespace {

// Channel 1's notes sounding and the moment each last ended, as the device was handed them.
struct channel_watch {
    std::mutex lock;
    bool sounding[128] = {};
    int64_t ended_ns[128] = {};
};
channel_watch watch;

void on_short(uint32_t message, uint32_t)
{
    if ((message & 0x0F) != 0)
        return;
    uint8_t kind = message & 0xF0, key = (message >> 8) & 0x7F, velocity = (message >> 16) & 0x7F;
    std::lock_guard<std::mutex> hold(watch.lock);
    if (kind == 0x90 && velocity > 0) {
        watch.sounding[key] = true;
    } else if (kind == 0x80 || kind == 0x90) {
        watch.sounding[key] = false;
        watch.ended_ns[key] = monotonic_ns();
    }
}

// Two minutes: on channel 1 a note every 50 ms sounding 400 ms (eight at a time), on channel 2 a
// note every 100 ms.
smf_writer *bench_song()
{
    smf_writer *song = smf::list_new();
    const int notes = 2 * 60 * 20;
    for (int i = 0; i < notes; ++i) {
        const uint8_t on[3] = {0x90, static_cast<uint8_t>(48 + i % 24), 100};
        smf::list_append(song, i == 0 ? 0 : 48, on, 3);
        if (i >= 8) {
            const uint8_t off[3] = {0x80, static_cast<uint8_t>(48 + (i - 8) % 24), 64};
            smf::list_append(song, 0, off, 3);
        }
        if (i % 2 == 0) {
            const uint8_t other[3] = {0x91, static_cast<uint8_t>(60 + i / 2 % 12), 90};
            smf::list_append(song, 0, other, 3);
        }
    }
    return song;
}

// From called_ns until every note in keys has ended, waiting for it; -1 after two seconds.
double silence_ms(const std::vector<int> &keys, int64_t called_ns)
{
    int64_t give_up = monotonic_ns() + 2000000000;
    for (;;) {
        {
            std::lock_guard<std::mutex> hold(watch.lock);
            int64_t last = 0;
            bool all = true;
            for (int key : keys) {
                if (watch.sounding[key] || watch.ended_ns[key] < called_ns)
                    all = false;
                last = std::max(last, watch.ended_ns[key]);
            }
            if (all)
                return (last - called_ns) / 1e6;
        }
        if (monotonic_ns() > give_up)
            return -1;
        std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
}

// Trials of a mute (or, for the alternative, of nothing: the song ends the notes itself).
std::vector<double> run(bool mute, int trials, const std::string &wav)
{
    smf_writer *song = bench_song();
    stamping_hooks hooks;
    hooks.short_message = on_short;
    hooks.wav_path = wav.c_str();
    hooks.wav_real_time = true;
    smf_playback request;
    smf_playback_init(&request);
    request.quiet = 1;
    smf_player *player = smf::player_create(song, &request);
    std::thread playing([&] { smf::play_song(song, &request, stamping_setup(&hooks), player); });
    std::mt19937 random(20261213);
    std::vector<double> out;
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    for (int k = 0; k < trials; ++k) {
        std::vector<int> keys;
        int64_t called;
        {
            std::lock_guard<std::mutex> hold(watch.lock);
            for (int key = 0; key < 128; ++key)
                if (watch.sounding[key])
                    keys.push_back(key);
            called = monotonic_ns();
        }
        if (mute)
            smf_player_set_channel_mask(player, 0xFFFE);
        out.push_back(silence_ms(keys, called));
        std::this_thread::sleep_for(std::chrono::milliseconds(100 + random() % 100));
        if (mute)
            smf_player_set_channel_mask(player, 0xFFFF);
        std::this_thread::sleep_for(std::chrono::milliseconds(450 + random() % 100));
    }
    smf_player_stop(player);
    playing.join();
    smf_player_free(player);
    smf_close(song);
    return out;
}

void print_row(const char *how, std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    auto at = [&](double q) { return v[std::min(v.size() - 1, static_cast<size_t>(q * v.size()))]; };
    std::printf("  %-40s %8.2f %8.2f %8.2f %8.2f%s\n", how, at(0.5), at(0.9), v.back(), v.front(),
                v.front() < 0 ? "  (some never came)" : "");
}

}  // namespace

int main(int argc, char **argv)
{
    int trials = 40;
    for (int i = 1; i + 1 < argc; i += 2)
        if (!std::strcmp(argv[i], "--trials")) trials = std::atoi(argv[i + 1]);
    char dir[] = "/tmp/mute_bench.XXXXXX";
    if (!mkdtemp(dir))
        return 1;
    const std::string wav = std::string(dir) + "/mute.wav";
    std::printf("a mute of channel 1 (eight notes sounding) to the last of their note-offs at device 0, "
                "%d trials, ms\n", trials);
    std::printf("  %-40s %8s %8s %8s %8s\n", "", "median", "p90", "max", "min");
    print_row("smf_player_set_channel_mask", run(true, trials, wav));
    print_row("new notes kept back only (song's offs)", run(false, trials, wav));
    std::remove(wav.c_str());
    rmdir(dir);
    return 0;
}
