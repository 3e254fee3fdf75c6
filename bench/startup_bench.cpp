// Start-up: from the start of the program that runs the demo flow (the fork before its exec) to
// the first message at the device, over several runs of startup_probe (the demo flow with its
// moments stamped):
//   device 1, a port on a private JACK server: arrivals stamped by a JACK client of this program;
//   device 0, the built-in synthesizer rendering to a WAV file: messages stamped as they are handed
//   to it, and the first sound found in the WAV (frame 0 is the moment the device opened).
// Every time is CLOCK_MONOTONIC_RAW, which is also jack_get_time's clock. Once the first note is in,
// the probe is interrupted (SIGINT) so that a run takes a fraction of a second, not the song's 6 s.
//
//   startup_bench [runs]        (default 15)
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <jack/jack.h>
#include <poll.h>
#include <string>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>
#include <vector>

#include "private_jack.h"
#include "wav_onset.h"

namespace {

// Milliseconds from the program's start to each moment; negative when it never came.
struct startup_run {
    double main = -1, opened = -1, reset = -1, note = -1;  // stamped by the probe
    double arrived = -1, note_arrived = -1;                 // at the JACK listener
    double sound = -1;                                      // in the WAV file
};

constexpr long run_limit_ms = 10000;
constexpr int silence_threshold = 4;  // the synthesizer's dither in silence stays within +-1

int64_t now_ns()
{
    timespec now;
    clock_gettime(CLOCK_MONOTONIC_RAW, &now);
    return static_cast<int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

double ms_since(int64_t start_ns, int64_t ns)
{
    return static_cast<double>(ns - start_ns) / 1e6;
}

struct probe {
    pid_t pid = -1;
    int stamps = -1;    // the read end of the probe's file descriptor 3
    std::string text;   // what it has written there so far
};

// Forks and execs the probe in folder, its stamps on a pipe as descriptor 3; returns the fork time.
int64_t start_probe(probe *p, const char *program, const char *folder, const char *device, const char *wav)
{
    int pipe_fds[2];
    if (pipe2(pipe_fds, O_CLOEXEC) != 0)
        return -1;
    const int64_t start = now_ns();
    p->pid = fork();
    if (p->pid == 0) {
        int null = open("/dev/null", O_RDWR);
        dup2(null, 0);
        dup2(null, 1);
        dup2(null, 2);
        dup2(pipe_fds[1], 3);  // dup2 clears close-on-exec on the copy
        if (chdir(folder) != 0)
            _exit(126);
        execl(program, program, device, wav, static_cast<char *>(nullptr));
        _exit(127);
    }
    close(pipe_fds[1]);
    p->stamps = pipe_fds[0];
    p->text.clear();
    return p->pid > 0 ? start : -1;
}

// Reads what the probe wrote, waiting up to ms for more.
void read_stamps(probe *p, int ms)
{
    pollfd ready{p->stamps, POLLIN, 0};
    if (poll(&ready, 1, ms) <= 0)
        return;
    char buffer[256];
    ssize_t got = read(p->stamps, buffer, sizeof buffer);
    if (got > 0)
        p->text.append(buffer, static_cast<size_t>(got));
}

double stamp_ms(const probe &p, const char *name, int64_t start)
{
    const std::string key = std::string(name) + " ";
    size_t at = p.text.find(key);
    if (at == std::string::npos || (at > 0 && p.text[at - 1] != '\n'))
        return -1;
    return ms_since(start, std::strtoll(p.text.c_str() + at + key.size(), nullptr, 10));
}

// Interrupts the probe and reaps it; SIGKILL when it has not ended within 3 s.
void end_probe(probe *p)
{
    kill(p->pid, SIGINT);
    int status;
    for (int waited = 0; waited < 3000; waited += 5) {
        if (waitpid(p->pid, &status, WNOHANG) == p->pid) {
            close(p->stamps);
            return;
        }
        timespec pause{0, 5000000};
        nanosleep(&pause, nullptr);
    }
    std::printf("  (the probe did not end within 3 s of SIGINT; killed)\n");
    kill(p->pid, SIGKILL);
    waitpid(p->pid, &status, 0);
    close(p->stamps);
}

startup_run run_on_jack(private_jack *jack, const char *program, const char *folder)
{
    startup_run r;
    probe p;
    private_jack_rearm(jack);
    const int64_t start = start_probe(&p, program, folder, "1", nullptr);
    if (start < 0)
        return r;
    const int64_t start_us = start / 1000;
    while (ms_since(start, now_ns()) < run_limit_ms && private_jack_first_note_us(jack) == 0)
        read_stamps(&p, 1);
    read_stamps(&p, 0);
    end_probe(&p);
    if (uint64_t us = private_jack_first_message_us(jack))
        r.arrived = static_cast<double>(static_cast<int64_t>(us) - start_us) / 1e3;
    if (uint64_t us = private_jack_first_note_us(jack))
        r.note_arrived = static_cast<double>(static_cast<int64_t>(us) - start_us) / 1e3;
    r.main = stamp_ms(p, "main", start);
    r.opened = stamp_ms(p, "opened", start);
    r.reset = stamp_ms(p, "reset", start);
    r.note = stamp_ms(p, "note", start);
    return r;
}

startup_run run_on_synth(const char *program, const char *folder)
{
    startup_run r;
    probe p;
    const std::string wav = std::string(folder) + "/startup.wav";
    const int64_t start = start_probe(&p, program, folder, "0", wav.c_str());
    if (start < 0)
        return r;
    while (ms_since(start, now_ns()) < run_limit_ms && stamp_ms(p, "note", start) < 0)
        read_stamps(&p, 5);
    // Let the note sound for a while before the interrupt closes the file.
    const int64_t noted = now_ns();
    while (ms_since(noted, now_ns()) < 150)
        read_stamps(&p, 5);
    end_probe(&p);
    r.main = stamp_ms(p, "main", start);
    r.opened = stamp_ms(p, "opened", start);
    r.reset = stamp_ms(p, "reset", start);
    r.note = stamp_ms(p, "note", start);
    wav_onset onset;
    if (r.opened >= 0 && find_wav_onset(wav.c_str(), silence_threshold, &onset) == 0 && onset.frame >= 0)
        r.sound = r.opened + onset.frame * 1000.0 / onset.rate;
    unlink(wav.c_str());
    return r;
}

void report(const char *what, const std::vector<startup_run> &runs, double startup_run::*field)
{
    std::vector<double> ms;
    for (const startup_run &r : runs)
        if (r.*field >= 0)
            ms.push_back(r.*field);
    if (ms.empty()) {
        std::printf("  %-52s never (in %zu runs)\n", what, runs.size());
        return;
    }
    const double first = runs.front().*field;
    std::sort(ms.begin(), ms.end());
    std::printf("  %-52s %8.2f %8.2f %8.2f %8.2f", what, ms[ms.size() / 2], ms.back(), ms.front(), first);
    if (ms.size() != runs.size())
        std::printf("   (missing in %zu runs)", runs.size() - ms.size());
    std::printf("\n");
}

void header()
{
    std::printf("  %-52s %8s %8s %8s %8s\n", "ms from program start to", "median", "max", "min", "1st run");
}

}  // namespace

int main(int argc, char **argv)
{
    int runs = argc > 1 ? std::atoi(argv[1]) : 15;
    if (runs < 1)
        runs = 1;
    char folder[] = "/tmp/startup_bench.XXXXXX";
    if (!mkdtemp(folder)) {
        std::printf("no temporary folder: %s\n", std::strerror(errno));
        return 1;
    }
    const char *program = STARTUP_PROBE;
    setvbuf(stdout, nullptr, _IOLBF, 0);

    private_jack jack;
    const std::string name = "smf-startup-bench-" + std::to_string(getpid());
    std::vector<startup_run> on_jack;
    int started = private_jack_start(&jack, name.c_str());
    if (started != 0) {
        std::printf("the private JACK server %s\n", started == 1 ? "did not come up" : "took no listener");
    } else {
        // The listener's stamps are only comparable if jack_get_time reads the same clock.
        const double skew_ms = static_cast<double>(static_cast<int64_t>(jack_get_time()) - now_ns() / 1000) / 1e3;
        std::printf("device 1: a port on a private JACK server (dummy driver, 256 frames at 48 kHz, synchronous)\n");
        std::printf("  jack_get_time - CLOCK_MONOTONIC_RAW: %+.3f ms\n", skew_ms);
        for (int i = 0; i < runs; ++i)
            on_jack.push_back(run_on_jack(&jack, program, folder));
    }
    const int stopped = private_jack_stop(&jack);
    if (!on_jack.empty()) {
        header();
        report("main() begins", on_jack, &startup_run::main);
        report("midiOutOpen has returned", on_jack, &startup_run::opened);
        report("first message sent (the reset)", on_jack, &startup_run::reset);
        report("first message arrives at the JACK client", on_jack, &startup_run::arrived);
        report("first note sent", on_jack, &startup_run::note);
        report("first note arrives at the JACK client", on_jack, &startup_run::note_arrived);
    }
    std::printf("  (the JACK server stopped %s)\n", stopped == 0 ? "by itself on SIGTERM" : "by SIGKILL");

    std::vector<startup_run> on_synth;
    for (int i = 0; i < runs; ++i)
        on_synth.push_back(run_on_synth(program, folder));
    std::printf("device 0: the built-in synthesizer rendering to a WAV file (the system's GM soundfont)\n");
    header();
    report("main() begins", on_synth, &startup_run::main);
    report("midiOutOpen has returned (WAV frame 0)", on_synth, &startup_run::opened);
    report("first message handed to the synthesizer", on_synth, &startup_run::reset);
    report("first note handed to the synthesizer", on_synth, &startup_run::note);
    report("first sound in the WAV file", on_synth, &startup_run::sound);
    std::printf("  (the sound starts at the synthesizer's next 64-frame block, then the sample's own onset)\n");
    std::printf("(%d runs each; a run is interrupted once its first note is in)\n", runs);

    unlink((std::string(folder) + "/test.mid").c_str());
    rmdir(folder);
    return on_jack.empty() ? 1 : 0;
}
