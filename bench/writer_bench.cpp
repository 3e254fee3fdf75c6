// Composing and closing a song of a million notes (two million events) with smf_note, against
// the floor of building the same bytes in one buffer and writing them with a single fwrite.
// Prints events per second, resident memory per recorded event and the ratio to the floor.
// Usage: writer_bench [notes] [folder]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <unistd.h>

#include "smf_writer.h"

namespace {

using clock_type = std::chrono::steady_clock;

// Resident size from the second field of /proc/self/statm, in pages, times the page size. Negative
// when the file cannot be opened or read.
long resident_bytes()
{
    long pages_total = 0, pages_resident = 0;
    FILE *statm = std::fopen("/proc/self/statm", "r");
    if (!statm) return -1;
    if (std::fscanf(statm, "%ld %ld", &pages_total, &pages_resident) != 2) pages_resident = -1;
    std::fclose(statm);
    return pages_resident * sysconf(_SC_PAGESIZE);
}

double seconds_since(clock_type::time_point start)
{
    return std::chrono::duration<double>(clock_type::now() - start).count();
}

// Keys cycle through 48..83 and note lengths through 60, 120, ... 420 ticks. The writer run and
// the floor both use these, so their files can match byte for byte.
uint8_t key_of(long i) { return static_cast<uint8_t>(48 + i % 36); }
int32_t ticks_of(long i) { return static_cast<int32_t>(60 + (i % 7) * 60); }

// The same bytes the writer produces, assembled in one buffer and written at once.
double floor_seconds(const std::string &path, long notes)
{
    auto start = clock_type::now();
    // A 22-byte header, eleven bytes reserved per note and four closing bytes. A note uses fewer
    // than eleven, and only the bytes written are counted in the size.
    std::vector<uint8_t> buffer(22 + static_cast<size_t>(notes) * 11 + 4);
    uint8_t *out = buffer.data();
    // The four length bytes at the end start at zero and are filled in once the track's size is
    // known.
    const uint8_t header[22] = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 0x01, 0xE0, 'M', 'T', 'r', 'k', 0, 0, 0, 0};
    std::memcpy(out, header, 22);
    out += 22;
    // Two events per note: the first at delta 0, the second delayed by the note's ticks.
    for (long i = 0; i < notes; ++i) {
        uint8_t key = key_of(i);
        *out++ = 0x00;
        *out++ = 0x90;
        *out++ = key;
        *out++ = 127;
        out += vlq_encode(out, ticks_of(i));
        *out++ = 0x80;
        *out++ = key;
        *out++ = 127;
    }
    const uint8_t end[4] = {0x00, 0xFF, 0x2F, 0x00};
    std::memcpy(out, end, 4);
    out += 4;
    size_t size = static_cast<size_t>(out - buffer.data());
    // The track length covers everything after the 22-byte header and goes in big-endian: a length
    // of 0x00012345 is stored in bytes 18..21 as 00 01 23 45.
    uint32_t length = static_cast<uint32_t>(size - 22);
    for (int i = 0; i < 4; ++i) buffer[18 + i] = static_cast<uint8_t>(length >> (24 - 8 * i));
    FILE *file = std::fopen(path.c_str(), "wb");
    // A failed open returns -1 as the time, and that value then enters the median.
    if (!file) return -1;
    std::fwrite(buffer.data(), 1, size, file);
    std::fclose(file);
    return seconds_since(start);
}

// total_s includes smf_close, compose_s covers only the notes, rss_bytes is the resident growth
// while composing, and closed is what smf_close returned.
struct writer_run {
    double total_s, compose_s;
    long rss_bytes;
    int closed;
};

writer_run run_writer(const std::string &path, long notes)
{
    writer_run run{};
    long rss_before = resident_bytes();
    auto start = clock_type::now();
    smf_writer *writer = smf_open(path.c_str());
    if (!writer) std::exit(1);
    for (long i = 0; i < notes; ++i)
        smf_note(writer, key_of(i), ticks_of(i));
    run.compose_s = seconds_since(start);
    // Measured before smf_close, while the writer still holds everything recorded.
    run.rss_bytes = resident_bytes() - rss_before;
    run.closed = smf_close(writer);
    run.total_s = seconds_since(start);
    return run;
}

// Compares byte by byte. It is false when either file cannot be opened. The loop ends at the first
// difference, or when both reach EOF on the same read; a shorter file yields EOF against a byte,
// which counts as different.
bool same_file(const std::string &a_path, const std::string &b_path)
{
    FILE *a = std::fopen(a_path.c_str(), "rb"), *b = std::fopen(b_path.c_str(), "rb");
    bool same = a && b;
    int ca = 0, cb = 0;
    while (same && ca != EOF) {
        ca = std::fgetc(a);
        cb = std::fgetc(b);
        same = ca == cb;
    }
    if (a) std::fclose(a);
    if (b) std::fclose(b);
    return same;
}

// Takes a copy and sorts it. With an even count it picks the upper middle; with five runs it is
// the third smallest.
double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

}  // namespace

int main(int argc, char **argv)
{
    long notes = argc > 1 ? std::atol(argv[1]) : 1000000;
    std::string folder = argc > 2 ? argv[2] : "/tmp";
    const int runs = 5;
    std::string song_path = folder + "/writer_bench_song.mid";
    std::string floor_path = folder + "/writer_bench_floor.mid";
    long events = notes * 2;

    std::vector<double> writer_s, compose_s, floor_s;
    long rss = 0;
    int closed = 0;
    // Writer and floor alternate within each run, so both see similar system conditions.
    for (int r = 0; r < runs; ++r) {
        writer_run run = run_writer(song_path, notes);
        writer_s.push_back(run.total_s);
        compose_s.push_back(run.compose_s);
        if (r == 0) rss = run.rss_bytes;  // the first run grows the heap; later ones reuse it
        // Ors the close results together, so any nonzero one shows in the report and the exit
        // status.
        closed |= run.closed;
        floor_s.push_back(floor_seconds(floor_path, notes));
    }
    // Compares the files left by the last run, before both are removed.
    bool same = same_file(song_path, floor_path);
    std::remove(song_path.c_str());
    std::remove(floor_path.c_str());

    double w = median(writer_s), f = median(floor_s);
    std::printf("writer: %ld notes, %ld events (+ end of track), median of %d runs\n", notes, events, runs);
    std::printf("  compose + close   %8.1f ms  %6.1f ns/event  %6.2f M events/s  (close result %d)\n",
                w * 1e3, w * 1e9 / events, events / w / 1e6, closed);
    std::printf("  of which compose  %8.1f ms\n", median(compose_s) * 1e3);
    std::printf("  resident memory   %8.1f bytes/event (list and stream, %ld KiB)\n",
                static_cast<double>(rss) / events, rss / 1024);
    std::printf("  floor (1 fwrite)  %8.1f ms  %6.1f ns/event\n", f * 1e3, f * 1e9 / events);
    std::printf("  ratio to floor    %8.2f x   files identical: %s\n", w / f, same ? "yes" : "NO");
    // Succeeds only when the files match and every smf_close returned 0.
    return same && closed == 0 ? 0 : 1;
}
