// How close to their due times the real player delivers events, on the real clock and Sleep,
// to a device that stamps each message as it arrives. Two songs: a mixed one (whole, small and
// fractional gaps, tempo changes; fixed seed) and a long one of triplets. Each is also played by
// the obvious alternative (sleep to each absolute deadline with clock_nanosleep, no polling) for
// comparison. Prints error statistics, drift and processor share; writes a histogram (PNG, via
// gnuplot) beside the text.
// Usage: timing_bench [--events N] [--long-minutes M] [--out FOLDER]
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <unistd.h>

#include "bench_songs.h"
#include "recording_device.h"
#include "smf_player.h"
#include "smf_writer.h"

namespace {

FILE *report = stderr;  // stdout carries the player's own console texts

struct stats {
    double median_us, p99_us, p999_us, max_us, min_us;
};

stats summarize(std::vector<double> errors_us)
{
    std::sort(errors_us.begin(), errors_us.end());
    auto at = [&](double q) { return errors_us[std::min(errors_us.size() - 1, static_cast<size_t>(q * errors_us.size()))]; };
    return {at(0.5), at(0.99), at(0.999), errors_us.back(), errors_us.front()};
}

double cpu_seconds()
{
    rusage usage;
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

struct run_result {
    std::vector<double> vs_target_us;  // against what the loop aimed at
    std::vector<double> vs_exact_us;   // against the song's exact time
    double cpu_share;
};

run_result play_with_player(const song_plan &plan)
{
    recording_clear();
    double cpu0 = cpu_seconds();
    int64_t wall0 = monotonic_ns();
    smf_play(plan.writer, 0.0, 1);
    double wall = (monotonic_ns() - wall0) / 1e9;
    run_result r{{}, {}, (cpu_seconds() - cpu0) / wall};
    const recording &rec = recording_now();
    // The player's start time is the clock reading it takes just before its first reset; the
    // device reads the same clock there. timeGetTime is CLOCK_MONOTONIC in milliseconds mod 2^32:
    // rebuild its full value from the stamp taken right after.
    int64_t full_ms = rec.first_reset_ns / 1000000;
    uint32_t since_reading = static_cast<uint32_t>(full_ms) - rec.first_reset_clock_ms;
    int64_t anchor_ns = (full_ms - since_reading) * 1000000;
    for (size_t i = 0; i < rec.arrival_ns.size() && i < plan.exact_ns.size(); ++i) {
        int64_t due_ns = anchor_ns + plan.exact_ns[i] / 1000000 * 1000000;
        r.vs_target_us.push_back((rec.arrival_ns[i] - due_ns) / 1e3);
        r.vs_exact_us.push_back((rec.arrival_ns[i] - anchor_ns - plan.exact_ns[i]) / 1e3);
    }
    return r;
}

run_result play_with_nanosleep(const song_plan &plan)
{
    std::vector<int64_t> arrivals;
    arrivals.reserve(plan.exact_ns.size());
    double cpu0 = cpu_seconds();
    int64_t start = monotonic_ns();
    for (int64_t exact : plan.exact_ns) {
        int64_t deadline = start + exact;
        timespec at{static_cast<time_t>(deadline / 1000000000), static_cast<long>(deadline % 1000000000)};
        while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &at, nullptr) != 0) {
        }
        arrivals.push_back(monotonic_ns());
    }
    double wall = (monotonic_ns() - start) / 1e9;
    run_result r{{}, {}, (cpu_seconds() - cpu0) / wall};
    for (size_t i = 0; i < arrivals.size(); ++i) {
        double error = (arrivals[i] - start - plan.exact_ns[i]) / 1e3;
        r.vs_target_us.push_back(error);
        r.vs_exact_us.push_back(error);
    }
    return r;
}

void print_stats(const char *label, const stats &s)
{
    std::fprintf(report, "  %-34s median %9.1f  p99 %9.1f  p99.9 %9.1f  max %9.1f  min %9.1f us\n", label,
                s.median_us, s.p99_us, s.p999_us, s.max_us, s.min_us);
}

double mean_of(const std::vector<double> &v, size_t from, size_t count)
{
    double sum = 0;
    for (size_t i = from; i < from + count; ++i) sum += v[i];
    return sum / count;
}

void write_histogram(const std::string &folder, const std::string &name, const run_result &player,
                     const run_result &alternative)
{
    std::string data = folder + "/timing_" + name + ".dat";
    FILE *out = std::fopen(data.c_str(), "w");
    if (!out) return;
    const double bin_us = 10;
    const int bins = 60;  // 0 to 600 us; later arrivals go in the last bin
    std::vector<int> a(bins + 1), b(bins + 1);
    for (double e : player.vs_target_us) a[std::clamp(static_cast<int>(std::floor(e / bin_us)), 0, bins)]++;
    for (double e : alternative.vs_target_us) b[std::clamp(static_cast<int>(std::floor(e / bin_us)), 0, bins)]++;
    for (int i = 0; i <= bins; ++i) std::fprintf(out, "%g %d %d\n", i * bin_us, a[i], b[i]);
    std::fclose(out);
    std::string png = folder + "/timing_" + name + ".png";
    std::string plot = folder + "/timing_" + name + ".gnuplot";
    FILE *script = std::fopen(plot.c_str(), "w");
    if (!script) return;
    std::fprintf(script,
                 "set terminal png size 900,500 noenhanced\n"
                 "set output '%s'\n"
                 "set title 'Arrival after the due time, %s song (10 us bins; the last bin holds all later ones)'\n"
                 "set xlabel 'microseconds after due'\nset ylabel 'events'\nset logscale y\n"
                 "set style fill transparent solid 0.5\nset boxwidth 10\n"
                 "plot '%s' using ($1+5):($2>0?$2:1/0) with boxes title 'player: sleep, then poll the clock',"
                 " '' using ($1+5):($3>0?$3:1/0) with boxes title 'clock_nanosleep to each deadline'\n",
                 png.c_str(), name.c_str(), data.c_str());
    std::fclose(script);
    std::string command = "gnuplot '" + plot + "' 2>/dev/null";
    if (std::system(command.c_str()) == 0)
        std::fprintf(report, "  histogram: %s\n", png.c_str());
}

void run_song(song_plan plan, const std::string &folder)
{
    double length_s = plan.exact_ns.empty() ? 0 : plan.exact_ns.back() / 1e9;
    std::fprintf(report, "\n%s song: %zu messages over %.1f s\n", plan.name.c_str(), plan.exact_ns.size(), length_s);
    std::fflush(report);
    run_result player = play_with_player(plan);
    run_result alternative = play_with_nanosleep(plan);
    size_t n = player.vs_exact_us.size();
    print_stats("player vs due millisecond", summarize(player.vs_target_us));
    print_stats("player vs exact song time", summarize(player.vs_exact_us));
    size_t k = std::min<size_t>(50, n / 2);
    std::fprintf(report, "  player drift (last %zu minus first %zu vs exact): %+.1f us; last event %+.1f us\n", k, k,
                mean_of(player.vs_exact_us, n - k, k) - mean_of(player.vs_exact_us, 0, k), player.vs_exact_us.back());
    std::fprintf(report, "  player processor time: %.2f %% of a core\n", player.cpu_share * 100);
    stats alt = summarize(alternative.vs_target_us);
    print_stats("clock_nanosleep vs deadline", alt);
    std::fprintf(report, "  clock_nanosleep processor time: %.2f %% of a core\n", alternative.cpu_share * 100);
    stats mine = summarize(player.vs_target_us);
    std::fprintf(report, "  ratio player/alternative: median %.3f  p99 %.3f\n", mine.median_us / alt.median_us,
                mine.p99_us / alt.p99_us);
    write_histogram(folder, plan.name, player, alternative);
    song_close(plan);
}

}  // namespace

int main(int argc, char **argv)
{
    int events = 2000;
    int long_minutes = 10;
    std::string folder = ".";
    for (int i = 1; i + 1 < argc; i += 2) {
        if (!std::strcmp(argv[i], "--events")) events = std::atoi(argv[i + 1]);
        else if (!std::strcmp(argv[i], "--long-minutes")) long_minutes = std::atoi(argv[i + 1]);
        else if (!std::strcmp(argv[i], "--out")) folder = argv[i + 1];
    }
    // The player's console texts go nowhere; the report goes to the original standard output.
    report = fdopen(dup(fileno(stdout)), "w");
    if (!report || !std::freopen("/dev/null", "w", stdout))
        return 1;
    std::fprintf(report, "timing: arrival at the device minus target, real clock and Sleep; seed 20261212\n");
    if (events > 0)
        run_song(mixed_song(events), folder);
    if (long_minutes > 0)
        run_song(long_song(long_minutes), folder);
    std::fclose(report);
    return 0;
}
