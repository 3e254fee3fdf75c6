// How fast a running playback answers its controls, on the real clock, to a device that stamps
// each message as it arrives: from smf_player_pause to the silence (the sounding notes' note-offs
// and the pedal lifted), from smf_player_resume to the first message (the pedal put back), from
// smf_player_seek to the first message at the new place (the state chased there). The player
// wakes for a call at once; beside it, in the same run, the obvious alternative: the same player
// whose sleep only looks at the calls every 50 ms, as it looks at a stop request.
// Usage: control_bench [--trials N]
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <random>
#include <thread>
#include <vector>

#include "clock.h"
#include "control.h"
#include "list_builder.h"
#include "play_song.h"
#include "smf_player.h"
#include "smf_writer.h"

namespace {

int64_t monotonic_ns()
{
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

// Arrivals written by the playing thread and read by the controlling one: a fixed array and a
// count published after each entry, so that neither waits for the other.
struct arrival {
    int64_t at_ns;
    uint32_t message;
};

constexpr size_t most_arrivals = 1 << 20;

struct arrivals {
    std::unique_ptr<arrival[]> entries{new arrival[most_arrivals]};
    std::atomic<size_t> count{0};

    void add(uint32_t message)
    {
        size_t n = count.load(std::memory_order_relaxed);
        if (n < most_arrivals) {
            entries[n] = {monotonic_ns(), message};
            count.store(n + 1, std::memory_order_release);
        }
    }
};

struct stamping_device final : smf::device {
    arrivals *into;
    // A short message packed; a long one as its F0.
    int send(const uint8_t *bytes, uint32_t length, uint32_t, smf::message_kind kind) override
    {
        into->add(kind == smf::MESSAGE_SHORT ? smf::packed_short(bytes, length) : 0xF0);
        return smf::DEVICE_OK;
    }
    int silence() override { return smf::DEVICE_OK; }
    int release() override { return smf::DEVICE_OK; }
};

std::unique_ptr<smf::device> open_stamping(const smf::open_request &, smf::open_failure *, void *context)
{
    std::unique_ptr<stamping_device> device(new stamping_device);
    device->into = static_cast<arrivals *>(context);
    return device;
}

// The alternative: the system's clock whose sleeps look at the calls only every 50 ms.
struct polling_clock final : smf::clock {
    smf::clock &system = smf::system_clock();
    uint64_t now_us() override { return system.now_us(); }
    uint32_t now_ms() override { return system.now_ms(); }
    void sleep_ms(uint32_t ms, const int *stop) override { system.sleep_ms(ms, stop); }
    bool stop_requested(const int *stop) override { return system.stop_requested(stop); }
    void sleep_or_wake(uint32_t ms, const int *stop, smf::wakeup *wake) override
    {
        while (ms > 0) {
            uint32_t piece = ms < 50 ? ms : 50;
            system.sleep_ms(piece, stop);
            ms -= piece;
            if (wake->take())
                return;
        }
    }
    void playback_begins() override { system.playback_begins(); }
    void playback_ends() override { system.playback_ends(); }
    void realtime_begins() override { system.realtime_begins(); }
    void realtime_ends() override { system.realtime_ends(); }
};

// Ten minutes: the pedal held, a note every 50 ms sounding 400 ms (eight at a time), the volume
// changed every 100 ms (what a seek chases).
smf_writer *bench_song()
{
    smf_writer *song = smf::list_new();
    const uint8_t pedal[3] = {0xB0, 64, 127};
    smf::list_append(song, 0, pedal, 3);
    const int notes = 10 * 60 * 20;
    for (int i = 0; i < notes; ++i) {
        // 48 ticks: 50 ms at 500000 us a quarter note and 480 ticks.
        const uint8_t on[3] = {0x90, static_cast<uint8_t>(36 + i % 48), 100};
        smf::list_append(song, i == 0 ? 0 : 48, on, 3);
        if (i >= 8) {
            const uint8_t off[3] = {0x80, static_cast<uint8_t>(36 + (i - 8) % 48), 64};
            smf::list_append(song, 0, off, 3);
        }
        if (i % 2 == 0) {
            const uint8_t volume[3] = {0xB0, 7, static_cast<uint8_t>(i / 2 % 128)};
            smf::list_append(song, 0, volume, 3);
        }
    }
    return song;
}

bool is_silence_end(uint32_t message) { return message == (0xB0 | 64 << 8); }            // pedal lifted
bool is_silence(uint32_t message) { return (message & 0xF0) == 0x80 && (message >> 16) == 0; }
bool is_pedal_back(uint32_t message) { return message == (0xB0 | 64 << 8 | 127 << 16); }
bool is_chased(uint32_t message) { return (message & 0xFFFF) == (0xB0 | 7 << 8); }

// The time from from_ns to the first arrival after index from that matches, waiting for it;
// -1 when none came within two seconds.
double latency_us(arrivals &heard, size_t from, int64_t from_ns, bool (*matches)(uint32_t), size_t *at)
{
    int64_t give_up = monotonic_ns() + 2000000000;
    for (size_t i = from;;) {
        size_t n = heard.count.load(std::memory_order_acquire);
        for (; i < n; ++i)
            if (matches(heard.entries[i].message)) {
                if (at)
                    *at = i;
                return (heard.entries[i].at_ns - from_ns) / 1e3;
            }
        if (monotonic_ns() > give_up)
            return -1;
        std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
}

struct figures {
    std::vector<double> pause_first, pause_silent, resume_first, seek_first, seek_new_place;
};

void pause_for(std::mt19937 &random, int low_ms, int high_ms)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(low_ms + random() % (high_ms - low_ms)));
}

figures run_trials(smf::clock &timing, int trials, unsigned seed)
{
    figures f;
    smf_writer *song = bench_song();
    arrivals heard;
    smf_playback request;
    smf_playback_init(&request);
    request.quiet = 1;
    smf_player *player = smf::player_create(song, &request);
    std::thread playing([&] { smf::play_song(song, &request, {&timing, open_stamping, &heard}, player); });
    std::mt19937 random(seed);
    pause_for(random, 300, 400);
    for (int k = 0; k < trials; ++k) {
        size_t from = heard.count.load(std::memory_order_acquire);
        int64_t called = monotonic_ns();
        smf_player_pause(player);
        f.pause_first.push_back(latency_us(heard, from, called, is_silence, nullptr));
        f.pause_silent.push_back(latency_us(heard, from, called, is_silence_end, nullptr));
        pause_for(random, 30, 120);
        from = heard.count.load(std::memory_order_acquire);
        called = monotonic_ns();
        smf_player_resume(player);
        f.resume_first.push_back(latency_us(heard, from, called, is_pedal_back, nullptr));
        pause_for(random, 100, 300);
        from = heard.count.load(std::memory_order_acquire);
        called = monotonic_ns();
        smf_player_seek(player, 5.0 + random() % 500000 / 1000.0);
        size_t first = 0;
        f.seek_first.push_back(latency_us(heard, from, called, is_silence, &first));
        f.seek_new_place.push_back(latency_us(heard, first, called, is_chased, nullptr));
        pause_for(random, 100, 300);
    }
    smf_player_stop(player);
    playing.join();
    smf_player_free(player);
    smf_close(song);
    return f;
}

void print_row(const char *what, const char *how, std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    auto at = [&](double q) { return v[std::min(v.size() - 1, static_cast<size_t>(q * v.size()))]; };
    int missing = static_cast<int>(std::count(v.begin(), v.end(), -1.0));
    std::printf("  %-44s %-22s %9.1f %9.1f %9.1f %9.1f %9.1f%s\n", what, how, at(0.5), at(0.9), at(0.99),
                v.back(), v.front() < 0 && v.size() > 1 ? v[1] : v.front(),
                missing ? "  (some never came)" : "");
}

}  // namespace

int main(int argc, char **argv)
{
    int trials = 60;
    for (int i = 1; i + 1 < argc; i += 2)
        if (!std::strcmp(argv[i], "--trials")) trials = std::atoi(argv[i + 1]);
    std::printf("controls of a running playback: %d trials each, call to arrival at the device, us\n", trials);
    std::printf("  song: the pedal held, a note every 50 ms sounding 400 ms, the volume every 100 ms\n");
    polling_clock polling;
    figures woken = run_trials(smf::system_clock(), trials, 20261213);
    figures polled = run_trials(polling, trials, 20261213);
    std::printf("  %-44s %-22s %9s %9s %9s %9s %9s\n", "from the call to", "the player's sleep", "median", "p90",
                "p99", "max", "min");
    const struct {
        const char *what;
        std::vector<double> figures::*field;
    } rows[] = {
        {"pause: the first note-off", &figures::pause_first},
        {"pause: silence (the pedal lifted, last)", &figures::pause_silent},
        {"resume: the first message (the pedal back)", &figures::resume_first},
        {"seek: the first message (a note-off)", &figures::seek_first},
        {"seek: the first message at the new place", &figures::seek_new_place},
    };
    for (const auto &row : rows) {
        print_row(row.what, "woken by the call", woken.*row.field);
        print_row("", "looks every 50 ms", polled.*row.field);
    }
    return 0;
}
