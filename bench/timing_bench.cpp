// How close to their due times the real player delivers events, on the real clock and Sleep,
// to a device that stamps each message as it arrives. Two songs: a mixed one (whole, small and
// fractional gaps, tempo changes; fixed seed) and a long one of triplets. Each is also played by
// the obvious alternative (sleep to each absolute deadline with clock_nanosleep, no polling) for
// comparison. Prints error statistics, drift and processor share; writes a histogram (PNG, via
// gnuplot) beside the text.
//
// The mixed song is played under four conditions, side by side with the alternative under the
// same one: idle and loaded (N busy processes, started and stopped by PID), each with real-time
// scheduling refused (as for a user without permission: CAP_SYS_NICE out of the thread's
// effective set, RLIMIT_RTPRIO at 0) and allowed (the player asks for it itself; the
// alternative's loop is raised the same way). Several repetitions, since one run can catch a
// host stall.
// With --callback K the mixed song is played K times each way: with no callback, with a progress
// callback (it formats the position as text), and with the callback under a player's control;
// the three in turn, so that they share whatever load the machine has.
// Usage: timing_bench [--events N] [--long-minutes M] [--out FOLDER] [--load N] [--repeat K]
//                     [--callback K]
// (without --repeat the mixed song is played once, as the player schedules itself by default)
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include <csignal>
#include <linux/capability.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include "bench_songs.h"
#include "busy_load.h"
#include "control.h"
#include "play_song.h"
#include "realtime.h"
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

// Processor time of the calling thread: the one that plays.
double cpu_seconds()
{
    rusage usage;
    getrusage(RUSAGE_THREAD, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

struct run_result {
    std::vector<double> vs_target_us;  // against what the loop aimed at
    std::vector<double> vs_exact_us;   // against the song's exact time
    double cpu_share;
};

// How the player is asked to play: as smf_play_with does by default, with a progress callback,
// or with the callback and under a player's control (smf_player_start's way, without calls).
enum progress_way { NO_CALLBACK, WITH_CALLBACK, WITH_CALLBACK_AND_CONTROL };
const char *const way_names[] = {"no callback", "progress callback", "callback + controls"};

// What a program's callback would do: the position as the display's text.
struct progress_seen {
    long calls = 0;
    char text[64];
};

void on_progress(void *context, double position)
{
    progress_seen *seen = static_cast<progress_seen *>(context);
    ++seen->calls;
    std::snprintf(seen->text, sizeof seen->text, "%d:%02d.%d", static_cast<int>(position) / 60,
                  static_cast<int>(position) % 60, static_cast<int>(position * 10) % 10);
}

run_result play_with_player(const song_plan &plan, progress_way way = NO_CALLBACK, long *calls = nullptr)
{
    recording_clear();
    smf_playback request;
    smf_playback_init(&request);
    request.quiet = 1;
    progress_seen seen;
    if (way != NO_CALLBACK) {
        request.progress = on_progress;
        request.progress_context = &seen;
    }
    smf_player *player = way == WITH_CALLBACK_AND_CONTROL ? smf::player_create(plan.writer, &request) : nullptr;
    double cpu0 = cpu_seconds();
    int64_t wall0 = monotonic_ns();
    recording_play_with(plan.writer, &request, player);
    smf_player_free(player);
    if (calls)
        *calls = seen.calls;
    double wall = (monotonic_ns() - wall0) / 1e9;
    run_result r{{}, {}, (cpu_seconds() - cpu0) / wall};
    const recording &rec = recording_now();
    // The player's start time is the clock reading it takes just before its first reset; the
    // device reads the same clock there. the clock is CLOCK_MONOTONIC in milliseconds mod 2^32:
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
    // Scheduled as the player schedules itself, so that the two compare under the same rules.
    smf::realtime_state realtime;
    smf::realtime_begin(&realtime);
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
    smf::realtime_end(&realtime);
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

// ---- Conditions: a competing load, real-time scheduling refused or allowed -----------------

// Real-time scheduling refused to this thread as to a user without permission, and given back.
struct refusal {
    rlimit saved_limit{};
    bool dropped_capability = false;
};

bool set_capability(bool on)
{
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[2] = {};
    if (syscall(SYS_capget, &header, data) != 0)
        return false;
    const uint32_t bit = 1u << CAP_SYS_NICE;
    if (on && !(data[0].permitted & bit))
        return false;
    data[0].effective = on ? data[0].effective | bit : data[0].effective & ~bit;
    return syscall(SYS_capset, &header, data) == 0;
}

bool has_capability()
{
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[2] = {};
    return syscall(SYS_capget, &header, data) == 0 && (data[0].effective & (1u << CAP_SYS_NICE));
}

void refuse_realtime(refusal *r)
{
    getrlimit(RLIMIT_RTPRIO, &r->saved_limit);
    rlimit none = r->saved_limit;
    none.rlim_cur = 0;
    setrlimit(RLIMIT_RTPRIO, &none);
    r->dropped_capability = has_capability() && set_capability(false);
}

void allow_realtime(const refusal &r)
{
    if (r.dropped_capability)
        set_capability(true);
    setrlimit(RLIMIT_RTPRIO, &r.saved_limit);
}

// Whether this thread would get real-time scheduling now.
bool realtime_granted()
{
    smf::realtime_state probe;
    smf::realtime_begin(&probe);
    bool granted = probe.raised;
    smf::realtime_end(&probe);
    return granted;
}

struct condition {
    const char *name;
    bool loaded;
    bool realtime;
};

struct condition_row {
    stats player, alternative;
    double player_cpu, alternative_cpu;
    bool realtime_granted;
};

condition_row run_condition(const song_plan &plan, const condition &c, int load)
{
    refusal r;
    if (!c.realtime)
        refuse_realtime(&r);
    condition_row row{};
    row.realtime_granted = realtime_granted();
    std::vector<pid_t> busy = c.loaded ? start_load(load) : std::vector<pid_t>{};
    if (c.loaded)
        usleep(200000);  // the load spreads over the cores
    run_result player = play_with_player(plan);
    run_result alternative = play_with_nanosleep(plan);
    stop_load(busy);
    if (!c.realtime)
        allow_realtime(r);
    row.player = summarize(player.vs_target_us);
    row.alternative = summarize(alternative.vs_target_us);
    row.player_cpu = player.cpu_share;
    row.alternative_cpu = alternative.cpu_share;
    return row;
}

void run_conditions(song_plan plan, int load, int repeat)
{
    const condition conditions[] = {
        {"idle, real-time refused", false, false},
        {"idle, real-time allowed", false, true},
        {"loaded, real-time refused", true, false},
        {"loaded, real-time allowed", true, true},
    };
    double length_s = plan.exact_ns.empty() ? 0 : plan.exact_ns.back() / 1e9;
    std::fprintf(report, "\n%s song, %zu messages over %.1f s, under competition: %d busy processes in the"
                         " loaded rows; %d repetitions\n", plan.name.c_str(), plan.exact_ns.size(), length_s, load, repeat);
    std::fprintf(report, "  arrival after the due millisecond (player) or deadline (clock_nanosleep), us;"
                         " ratio = player / clock_nanosleep; cpu = share of a core of the playing thread\n");
    std::fprintf(report, "  %-3s %-27s %-3s %9s %9s %9s | %9s %9s %9s | %6s %6s | %6s %6s\n", "rep", "condition", "rt",
                 "median", "p99", "max", "median", "p99", "max", "median", "p99", "cpu %", "cpu %");
    std::fprintf(report, "  %-3s %-27s %-3s %29s | %29s | %13s | %6s %6s\n", "", "", "", "player", "clock_nanosleep",
                 "ratio", "player", "alt.");
    std::vector<std::vector<condition_row>> rows(sizeof conditions / sizeof conditions[0]);
    for (int k = 1; k <= repeat; ++k) {
        for (size_t i = 0; i < rows.size(); ++i) {
            condition_row row = run_condition(plan, conditions[i], load);
            rows[i].push_back(row);
            std::fprintf(report, "  %-3d %-27s %-3s %9.1f %9.1f %9.1f | %9.1f %9.1f %9.1f | %6.2f %6.2f | %6.2f %6.2f\n", k,
                         conditions[i].name, row.realtime_granted ? "yes" : "no", row.player.median_us, row.player.p99_us,
                         row.player.max_us, row.alternative.median_us, row.alternative.p99_us, row.alternative.max_us,
                         row.player.median_us / row.alternative.median_us, row.player.p99_us / row.alternative.p99_us,
                         row.player_cpu * 100, row.alternative_cpu * 100);
            std::fflush(report);
        }
    }
    // One line per condition for a table: every repetition's p99, player and alternative.
    std::fprintf(report, "\n  | condition | player median | player p99 (each run) | clock_nanosleep p99 (same runs) |"
                         " player cpu |\n  |---|---|---|---|---|\n");
    for (size_t i = 0; i < rows.size(); ++i) {
        std::string medians, p99s, alternative_p99s;
        double cpu = 0;
        for (const condition_row &row : rows[i]) {
            char text[64];
            std::snprintf(text, sizeof text, "%s%.1f", medians.empty() ? "" : " / ", row.player.median_us);
            medians += text;
            std::snprintf(text, sizeof text, "%s%.0f", p99s.empty() ? "" : " / ", row.player.p99_us);
            p99s += text;
            std::snprintf(text, sizeof text, "%s%.0f", alternative_p99s.empty() ? "" : " / ", row.alternative.p99_us);
            alternative_p99s += text;
            cpu += row.player_cpu * 100 / rows[i].size();
        }
        std::fprintf(report, "  | %s | %s us | %s us | %s us | %.2f %% |\n", conditions[i].name, medians.c_str(),
                     p99s.c_str(), alternative_p99s.c_str(), cpu);
    }
    song_close(plan);
}

// The mixed song played with no callback, with a progress callback, and with the callback under
// a player's control, in turn in each repetition: the same load for all three.
void run_callbacks(song_plan plan, int repeat)
{
    double length_s = plan.exact_ns.empty() ? 0 : plan.exact_ns.back() / 1e9;
    std::fprintf(report, "\n%s song, %zu messages over %.1f s: a progress callback set beside none, same run;"
                         " %d repetitions\n", plan.name.c_str(), plan.exact_ns.size(), length_s, repeat);
    std::fprintf(report, "  arrival after the due millisecond, us; cpu = share of a core of the playing thread\n");
    std::fprintf(report, "  %-3s %-22s %9s %9s %9s %9s %9s %7s %7s\n", "rep", "way", "median", "p99", "p99.9",
                 "max", "min", "calls", "cpu %");
    std::vector<std::vector<double>> all(3);
    for (int k = 1; k <= repeat; ++k) {
        for (int way = NO_CALLBACK; way <= WITH_CALLBACK_AND_CONTROL; ++way) {
            long calls = 0;
            run_result r = play_with_player(plan, static_cast<progress_way>(way), &calls);
            stats st = summarize(r.vs_target_us);
            all[way].insert(all[way].end(), r.vs_target_us.begin(), r.vs_target_us.end());
            std::fprintf(report, "  %-3d %-22s %9.1f %9.1f %9.1f %9.1f %9.1f %7ld %7.2f\n", k, way_names[way],
                         st.median_us, st.p99_us, st.p999_us, st.max_us, st.min_us, calls, r.cpu_share * 100);
            std::fflush(report);
        }
    }
    std::fprintf(report, "  all repetitions together:\n");
    for (int way = NO_CALLBACK; way <= WITH_CALLBACK_AND_CONTROL; ++way)
        print_stats(way_names[way], summarize(all[way]));
    song_close(plan);
}

}  // namespace

int main(int argc, char **argv)
{
    int events = 2000;
    int long_minutes = 10;
    int load = 2;
    int repeat = 0;  // 0: the mixed song once, as it plays by default, with its histogram
    int callback = 0;  // repetitions of the mixed song with and without a progress callback
    std::string folder = ".";
    for (int i = 1; i + 1 < argc; i += 2) {
        if (!std::strcmp(argv[i], "--events")) events = std::atoi(argv[i + 1]);
        else if (!std::strcmp(argv[i], "--long-minutes")) long_minutes = std::atoi(argv[i + 1]);
        else if (!std::strcmp(argv[i], "--out")) folder = argv[i + 1];
        else if (!std::strcmp(argv[i], "--load")) load = std::atoi(argv[i + 1]);
        else if (!std::strcmp(argv[i], "--repeat")) repeat = std::atoi(argv[i + 1]);
        else if (!std::strcmp(argv[i], "--callback")) callback = std::atoi(argv[i + 1]);
    }
    // The player's console texts go nowhere; the report goes to the original standard output.
    report = fdopen(dup(fileno(stdout)), "w");
    if (!report || !std::freopen("/dev/null", "w", stdout))
        return 1;
    std::fprintf(report, "timing: arrival at the device minus target, real clock and Sleep; seed 20261212\n");
    if (events > 0 && callback > 0)
        run_callbacks(mixed_song(events), callback);
    else if (events > 0 && repeat > 0)
        run_conditions(mixed_song(events), load < 0 ? 0 : load, repeat);
    else if (events > 0)
        run_song(mixed_song(events), folder);
    if (long_minutes > 0)
        run_song(long_song(long_minutes), folder);
    std::fclose(report);
    return 0;
}
