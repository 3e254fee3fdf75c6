// What a move sends and what a looped song of no length costs, on the system's clock and a device
// that only counts:
// - messages sent from a start position or a seek to the first note after it, beside what walking
//   the song's history sends (every controller, program and bend before the point, in order);
// - a song whose pass lasts a few microseconds, looped for three seconds: messages a second and
//   the processor time it takes.
// Usage: move_bench
#include <cstdio>
#include <ctime>
#include <thread>

#include <sys/resource.h>

#include "control.h"
#include "list_builder.h"
#include "recording_device.h"
#include "smf_player.h"

namespace {

// A dense song: 40,001 pitch bends, one a tick, a controller every 100 ticks, then a note at 42 s.
smf_writer *dense_song()
{
    smf_writer *song = smf::list_new();
    const uint8_t volume[3] = {0xB0, 7, 100};
    smf::list_append(song, 0, volume, 3);
    for (int i = 0; i < 40001; ++i) {
        const uint8_t bend[3] = {0xE0, static_cast<uint8_t>(i & 0x7F), static_cast<uint8_t>(i >> 7 & 0x7F)};
        smf::list_append(song, 1, bend, 3);
        if (i % 100 == 0) {
            const uint8_t modulation[3] = {0xB0, 1, static_cast<uint8_t>(i / 100 % 128)};
            smf::list_append(song, 0, modulation, 3);
        }
    }
    const uint8_t on[3] = {0x90, 60, 100}, off[3] = {0x80, 60, 0};
    smf::list_append(song, 480, on, 3);
    smf::list_append(song, 480, off, 3);
    return song;
}

// What walking the song's history up to a point sends: its controllers, programs and bends.
size_t history_before(const smf_writer *song, double seconds)
{
    size_t count = 0;
    double at = 0;
    for (const smf_event *e = song->head; e; e = e->next) {
        at += e->delta * 500000.0 / 480 / 1e6;
        if (at >= seconds)
            break;
        uint8_t kind = e->status & 0xF0;
        count += kind == 0xB0 || kind == 0xC0 || kind == 0xE0;
    }
    return count;
}

double cpu_seconds()
{
    rusage usage;
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

}  // namespace

int main()
{
    smf_writer *song = dense_song();
    std::printf("moves in a song of 40,001 bends and 401 modulation changes before its note at 42.17 s:\n");
    std::printf("  %-34s %12s %12s\n", "move", "the chase", "the history");
    {
        // A start at 42 s: what arrives before the note (the note waits 0.17 s, so a stop then).
        recording_clear();
        smf_playback request;
        smf_playback_init(&request);
        request.quiet = 1;
        request.start = 42.0;
        smf_player *player = smf::player_create(song, &request);
        std::thread stopper([player] {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            smf_player_stop(player);
        });
        recording_play_with(song, &request, player);
        stopper.join();
        smf_player_free(player);
        std::printf("  %-34s %12zu %12zu\n", "start at 42 s", recording_now().arrival_ns.size(), history_before(song, 42.0));
    }
    {
        // A seek from 41.9 s back to 30 s, stopped before anything else is due.
        recording_clear();
        smf_playback request;
        smf_playback_init(&request);
        request.quiet = 1;
        request.start = 41.9;
        smf_player *player = smf::player_create(song, &request);
        std::thread mover([player] {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            smf_player_pause(player);
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        });
        size_t before = 0;
        std::thread seeker([&] {
            mover.join();
            before = recording_now().arrival_ns.size();
            smf_player_seek(player, 30.0);
            smf_player_resume(player);
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            smf_player_stop(player);
        });
        recording_play_with(song, &request, player);
        seeker.join();
        smf_player_free(player);
        // The seek's messages: all after the pause, less the 1 ms of the song played after it.
        std::printf("  %-34s %12zu %12zu\n", "seek back to 30 s (+ 0.1 s played)", recording_now().arrival_ns.size() - before,
                    history_before(song, 30.0));
    }
    smf_close(song);

    // A pass of one tick at 1 us a quarter note: 1/480 us.
    smf_writer *tiny = smf::list_new();
    const uint8_t tempo[6] = {0xFF, 0x51, 0x03, 0x00, 0x00, 0x01};
    const uint8_t on[3] = {0x90, 60, 1}, off[3] = {0x80, 60, 0}, end[3] = {0xFF, 0x2F, 0x00};
    smf::list_append(tiny, 0, tempo, 6);
    smf::list_append(tiny, 0, on, 3);
    smf::list_append(tiny, 0, off, 3);
    smf::list_append(tiny, 1, end, 3);
    recording_clear();
    smf_playback request;
    smf_playback_init(&request);
    request.quiet = 1;
    request.loops = 0;
    smf_player *player = smf::player_create(tiny, &request);
    std::thread stopper([player] {
        std::this_thread::sleep_for(std::chrono::seconds(3));
        smf_player_stop(player);
    });
    double cpu_before = cpu_seconds();
    int64_t began = monotonic_ns();
    recording_play_with(tiny, &request, player);
    double wall = (monotonic_ns() - began) / 1e9;
    double cpu = cpu_seconds() - cpu_before;
    stopper.join();
    smf_player_free(player);
    smf_close(tiny);
    std::printf("a looped song whose pass lasts 1/480 us, for %.1f s: %.0f messages a second, %.1f %% of a processor\n",
                wall, recording_now().arrival_ns.size() / wall, cpu / wall * 100);
    return 0;
}
