// How long opening device 0 takes, the built-in synthesizer with TimGM6mb: rendering to
// a WAV file (the path a machine without a sound card can measure) over several runs, the first
// one apart since it pays for the libraries' one-time set-up, then the speakers path once more
// for its result, which on a machine without sound output is the time to say no.
//   synth_open_bench [runs]
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <unistd.h>
#include <vector>

#include <memory>

#include "clock.h"
#include "devices.h"

namespace {

double now_ms()
{
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

struct timed_open {
    int result;  // the opening's failure reason, 0 when it opened
    double open_ms;
    double close_ms;
};

const char *const soundfont = "/usr/share/sounds/sf2/TimGM6mb.sf2";

// Device 0 into wav in real time, or on the speakers when wav is null.
timed_open open_and_close(const char *wav)
{
    smf::open_request request;
    request.playback_clock = &smf::system_clock();
    request.soundfont = soundfont;
    request.wav_path = wav;
    request.wav_real_time = true;
    smf::open_failure failure;
    double start = now_ms();
    std::unique_ptr<smf::device> device = smf::open_device(request, &failure);
    double opened = now_ms();
    device.reset();
    return {failure.why, opened - start, now_ms() - opened};
}

void report(const char *what, std::vector<double> ms)
{
    std::sort(ms.begin(), ms.end());
    std::printf("%-28s median %7.2f ms  max %7.2f ms  min %7.2f ms  (%zu runs)\n", what, ms[ms.size() / 2],
                ms.back(), ms.front(), ms.size());
}

}  // namespace

int main(int argc, char **argv)
{
    int runs = argc > 1 ? std::atoi(argv[1]) : 20;
    if (runs < 1)
        runs = 1;
    std::string wav = "/tmp/synth_open_bench_" + std::to_string(getpid()) + ".wav";
    timed_open first = open_and_close(wav.c_str());
    if (first.result != smf::OPEN_OK) {
        std::printf("device 0 did not open (reason %d)\n", first.result);
        return 1;
    }
    std::printf("device 0 to a WAV file, TimGM6mb\n");
    std::printf("%-28s %7.2f ms\n", "first open in the process", first.open_ms);
    std::vector<double> opens, closes;
    for (int i = 0; i < runs; ++i) {
        timed_open t = open_and_close(wav.c_str());
        if (t.result != smf::OPEN_OK) {
            std::printf("run %d: device 0 did not open (reason %d)\n", i, t.result);
            return 1;
        }
        opens.push_back(t.open_ms);
        closes.push_back(t.close_ms);
    }
    report("open", opens);
    report("close", closes);
    std::remove(wav.c_str());

    std::vector<double> speaker_opens;
    int speakers = smf::OPEN_OK;
    for (int i = 0; i < std::min(runs, 5); ++i) {
        timed_open t = open_and_close(nullptr);
        speakers = t.result;
        speaker_opens.push_back(t.open_ms);
    }
    std::printf("device 0 to the speakers: %s (reason %d)\n",
                speakers == smf::OPEN_OK ? "opened" : "no sound output, did not open", speakers);
    report(speakers == smf::OPEN_OK ? "open" : "time to fail", speaker_opens);
    return 0;
}
