// How long a stop takes: from the call to the device's silencing (the reset handed to it) and to
// the playback's return, at random moments of a long note. Three ways of stopping: a player's
// stop (smf_player_stop, which wakes its wait), an interrupt caught by smf_catch_interrupts
// (SIGINT, whose handler wakes it too), and beside them the plain request (smf_playback_stop),
// which a wait looks at every 10 ms. On the recording device (the player alone) and, when a
// device number is given, on that device (a JACK port: its closing is part of the return), idle
// and under N busy processes.
//   stop_bench [--device N] [--runs K] [--load N]
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <random>
#include <thread>
#include <vector>

#include <csignal>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "busy_load.h"
#include "control.h"
#include "list_builder.h"
#include "play_song.h"
#include "recording_device.h"
#include "smf_player.h"
#include "stamping_device.h"

namespace {

std::atomic<int64_t> first_reset_after_stop_ns{0};
std::atomic<int64_t> stop_called_ns{0};

void note_reset()
{
    int64_t expected = 0;
    if (stop_called_ns.load() != 0)
        first_reset_after_stop_ns.compare_exchange_strong(expected, monotonic_ns());
}

struct latency {
    std::vector<double> silence_ms, return_ms;
};

enum stop_way { BY_REQUEST, BY_PLAYER, BY_INTERRUPT };

// A note held for ten seconds, stopped at a random moment between 0.3 and 0.8 s into it.
void one_run(const smf_writer *song, unsigned device_id, const smf::player_setup &setup, stop_way way,
             std::mt19937 &random, latency *out)
{
    smf_playback request;
    smf_playback_init(&request);
    request.quiet = 1;
    request.device_id = device_id;
    smf_player *player = smf::player_create(song, &request);
    first_reset_after_stop_ns = 0;
    stop_called_ns = 0;
    const int delay_ms = 300 + static_cast<int>(random() % 500);
    std::thread stopper([&request, player, way, delay_ms] {
        std::this_thread::sleep_for(std::chrono::milliseconds(delay_ms));
        stop_called_ns = monotonic_ns();
        if (way == BY_REQUEST)
            smf_playback_stop(&request);
        else if (way == BY_PLAYER)
            smf_player_stop(player);
        else
            kill(getpid(), SIGINT);
    });
    if (way == BY_INTERRUPT)
        smf_catch_interrupts();
    smf::play_song(song, &request, setup, player);
    const int64_t returned = monotonic_ns();
    stopper.join();
    if (way == BY_INTERRUPT)
        smf_release_interrupts();
    smf_player_free(player);
    out->silence_ms.push_back((first_reset_after_stop_ns - stop_called_ns) / 1e6);
    out->return_ms.push_back((returned - stop_called_ns) / 1e6);
}

void report(const char *what, std::vector<double> ms)
{
    std::sort(ms.begin(), ms.end());
    auto at = [&ms](double q) { return ms[std::min(ms.size() - 1, static_cast<size_t>(q * ms.size()))]; };
    std::printf("  %-34s median %7.2f  p90 %7.2f  max %7.2f ms  (%zu stops)\n", what, at(0.5), at(0.9), ms.back(),
                ms.size());
}

std::unique_ptr<smf::device> open_recording_stamped(const smf::open_request &request, smf::open_failure *failure, void *)
{
    (void)request;
    (void)failure;
    return recording_device_new(note_reset);
}

}  // namespace

int main(int argc, char **argv)
{
    int device = -1, runs = 20, load = 2;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (!std::strcmp(argv[i], "--device")) device = std::atoi(argv[i + 1]);
        else if (!std::strcmp(argv[i], "--runs")) runs = std::atoi(argv[i + 1]);
        else if (!std::strcmp(argv[i], "--load")) load = std::atoi(argv[i + 1]);
    }
    smf_writer *song = smf::list_new();
    const uint8_t on[3] = {0x90, 60, 100}, off[3] = {0x80, 60, 0};
    smf::list_append(song, 0, on, 3);
    smf::list_append(song, 9600, off, 3);  // ten seconds at the default tempo

    stamping_hooks hooks;
    hooks.reset = note_reset;
    std::mt19937 random(20261213);
    std::printf("stop during a long note; silence = the reset handed to the device\n");
    const struct {
        stop_way way;
        const char *name;
    } ways[] = {{BY_PLAYER, "smf_player_stop (woken)"},
                {BY_INTERRUPT, "SIGINT caught (woken)"},
                {BY_REQUEST, "smf_playback_stop (looked at)"}};
    for (int loaded = 0; loaded < 2; ++loaded) {
        std::vector<pid_t> busy = loaded ? start_load(load) : std::vector<pid_t>{};
        std::printf("%s:\n", loaded ? "loaded" : "idle");
        for (const auto &w : ways) {
            latency player;
            for (int i = 0; i < runs; ++i)
                one_run(song, 0, {&smf::system_clock(), open_recording_stamped, nullptr}, w.way, random, &player);
            std::printf(" %s\n", w.name);
            report("recording device: silence", player.silence_ms);
            report("recording device: return", player.return_ms);
            if (device >= 0) {
                latency port;
                for (int i = 0; i < runs; ++i)
                    one_run(song, static_cast<unsigned>(device), stamping_setup(&hooks), w.way, random, &port);
                report("device: silence", port.silence_ms);
                report("device: return (its closing included)", port.return_ms);
            }
        }
        stop_load(busy);
    }
    smf_close(song);
    return 0;
}
