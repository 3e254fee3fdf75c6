// Loading a file of a million notes (two million events) in two tracks with smf_song_load, beside
// the floor of reading its bytes (one fread of the whole file and a pass that sums them) and beside
// mido loading the same file in the same run. Prints a table of repetitions, then the medians,
// nanoseconds and heap bytes per event, and mido's time as a multiple of ours.
// Usage: load_bench [repetitions] [mido repetitions]
#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "smf_reader.h"

namespace {

using clock_type = std::chrono::steady_clock;
constexpr long notes_per_track = 500000;

double seconds_since(clock_type::time_point start)
{
    return std::chrono::duration<double>(clock_type::now() - start).count();
}

void put_quantity(std::vector<uint8_t> &out, uint32_t value)
{
    uint8_t bytes[4];
    int n = vlq_encode(bytes, static_cast<int32_t>(value));
    out.insert(out.end(), bytes, bytes + n);
}

void put_big_endian(std::vector<uint8_t> &out, uint32_t value, int count)
{
    for (int i = count - 1; i >= 0; --i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

// A format 1 file at 480 ticks a quarter: two tracks of notes on their own channels, note-offs
// as note-ons of velocity 0 under running status, as many files hold them.
bool write_song(const std::string &path)
{
    std::vector<uint8_t> file = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 1, 0, 2, 0x01, 0xE0};
    for (int channel = 0; channel < 2; ++channel) {
        std::vector<uint8_t> events;
        for (long i = 0; i < notes_per_track; ++i) {
            uint8_t key = static_cast<uint8_t>(48 + (i * 7 + channel * 5) % 36);
            put_quantity(events, i == 0 ? 0 : static_cast<uint32_t>(30 + (i % 5) * 30 + channel * 7));
            if (i == 0) events.push_back(static_cast<uint8_t>(0x90 | channel));
            events.push_back(key);
            events.push_back(100);
            put_quantity(events, static_cast<uint32_t>(60 + (i % 3) * 60));
            events.push_back(key);
            events.push_back(0);
        }
        const uint8_t end[4] = {0x00, 0xFF, 0x2F, 0x00};
        events.insert(events.end(), end, end + 4);
        const char *id = "MTrk";
        file.insert(file.end(), id, id + 4);
        put_big_endian(file, static_cast<uint32_t>(events.size()), 4);
        file.insert(file.end(), events.begin(), events.end());
    }
    FILE *out = std::fopen(path.c_str(), "wb");
    if (!out) return false;
    bool ok = std::fwrite(file.data(), 1, file.size(), out) == file.size();
    return std::fclose(out) == 0 && ok;
}

size_t heap_in_use()
{
    struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

// The floor: the file's bytes into memory and one pass over them.
double read_floor_seconds(const std::string &path, unsigned *checksum)
{
    auto start = clock_type::now();
    FILE *in = std::fopen(path.c_str(), "rb");
    if (!in) return -1;
    std::fseek(in, 0, SEEK_END);
    long size = std::ftell(in);
    std::fseek(in, 0, SEEK_SET);
    std::vector<uint8_t> bytes(static_cast<size_t>(size));
    size_t got = std::fread(bytes.data(), 1, bytes.size(), in);
    std::fclose(in);
    unsigned sum = 0;
    for (size_t i = 0; i < got; ++i) sum += bytes[i];
    *checksum = sum;
    return seconds_since(start);
}

// mido's own time for mido.MidiFile(path), printed by a Python process of its own.
double mido_seconds(const std::string &path)
{
    std::string command = "/usr/bin/python3 -c \"import mido, sys, time; t = time.perf_counter(); "
                          "song = mido.MidiFile(sys.argv[1]); print(time.perf_counter() - t, "
                          "sum(len(t) for t in song.tracks))\" " + path;
    FILE *pipe = popen(command.c_str(), "r");
    if (!pipe) return -1;
    double seconds = -1;
    long messages = 0;
    if (std::fscanf(pipe, "%lf %ld", &seconds, &messages) != 2) seconds = -1;
    pclose(pipe);
    return seconds;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? -1 : values[values.size() / 2];
}

}  // namespace

int main(int argc, char **argv)
{
    int repetitions = argc > 1 ? std::atoi(argv[1]) : 7;
    int mido_repetitions = argc > 2 ? std::atoi(argv[2]) : 2;
    std::string path = "/tmp/load_bench_" + std::to_string(getpid()) + ".mid";
    if (!write_song(path)) {
        std::fprintf(stderr, "load_bench: cannot write %s\n", path.c_str());
        return 1;
    }
    const long events = 2 * 2 * notes_per_track + 1;  // note-ons, note-offs, one end of track
    FILE *probe = std::fopen(path.c_str(), "rb");
    std::fseek(probe, 0, SEEK_END);
    long file_size = std::ftell(probe);
    std::fclose(probe);
    std::printf("%s: %ld notes in two tracks, %ld events, %ld bytes\n\n", path.c_str(), 2 * notes_per_track,
                events, file_size);
    std::printf("  run   read floor ms   smf_song_load ms   ns/event   heap bytes/event   smf_close ms   mido s\n");

    std::vector<double> floors, loads, mido;
    size_t heap_per_event = 0;
    for (int run = 0; run < repetitions || run < mido_repetitions; ++run) {
        unsigned checksum = 0;
        double floor = read_floor_seconds(path, &checksum);
        size_t heap_before = heap_in_use();
        char message[512];
        auto start = clock_type::now();
        smf_writer *song = smf_song_load(path.c_str(), message, sizeof message);
        double load = seconds_since(start);
        if (!song) {
            std::fprintf(stderr, "load_bench: %s\n", message);
            return 1;
        }
        long count = 0;
        for (const smf_event *e = song->head; e; e = e->next) ++count;
        if (count != events) {
            std::fprintf(stderr, "load_bench: %ld records loaded, %ld expected\n", count, events);
            return 1;
        }
        heap_per_event = (heap_in_use() - heap_before) / static_cast<size_t>(events);
        start = clock_type::now();
        smf_close(song);
        double close = seconds_since(start);
        double mido_run = run < mido_repetitions ? mido_seconds(path) : -1;
        floors.push_back(floor);
        loads.push_back(load);
        if (mido_run > 0) mido.push_back(mido_run);
        std::printf("  %3d   %13.2f   %16.2f   %8.1f   %16zu   %12.2f   %s\n", run + 1, floor * 1e3, load * 1e3,
                    load * 1e9 / events, heap_per_event, close * 1e3,
                    mido_run > 0 ? std::to_string(mido_run).c_str() : "-");
    }
    double load = median(loads), floor = median(floors), mido_median = median(mido);
    std::printf("\nmedian: smf_song_load %.1f ms (%.1f ns and %zu heap bytes an event), reading the bytes %.1f ms "
                "(smf_song_load is %.1f times that)\n", load * 1e3, load * 1e9 / events, heap_per_event, floor * 1e3,
                load / floor);
    if (mido_median > 0)
        std::printf("mido.MidiFile: %.2f s, %.0f times as long as smf_song_load\n", mido_median, mido_median / load);
    else
        std::printf("mido.MidiFile: not measured (no /usr/bin/python3 with mido)\n");
    std::remove(path.c_str());
    return 0;
}
