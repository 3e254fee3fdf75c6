// How long midiOutOpen takes for device 0, the built-in synthesizer with TimGM6mb: rendering to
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

#include "midi_out.h"
#include "synth_output.h"

namespace {

double now_ms()
{
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

struct timed_open {
    MMRESULT result;
    double open_ms;
    double close_ms;
};

timed_open open_and_close()
{
    HMIDIOUT device = nullptr;
    double start = now_ms();
    MMRESULT result = midiOutOpen(&device, 0, 0, 0, CALLBACK_NULL);
    double opened = now_ms();
    if (result == MMSYSERR_NOERROR)
        midiOutClose(device);
    return {result, opened - start, now_ms() - opened};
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
    platform_synth_use_soundfont("/usr/share/sounds/sf2/TimGM6mb.sf2");

    platform_synth_render_to_wav(wav.c_str());
    timed_open first = open_and_close();
    if (first.result != MMSYSERR_NOERROR) {
        std::printf("device 0 did not open (result %u)\n", first.result);
        return 1;
    }
    std::printf("device 0 to a WAV file, TimGM6mb\n");
    std::printf("%-28s %7.2f ms\n", "first open in the process", first.open_ms);
    std::vector<double> opens, closes;
    for (int i = 0; i < runs; ++i) {
        timed_open t = open_and_close();
        if (t.result != MMSYSERR_NOERROR) {
            std::printf("run %d: device 0 did not open (result %u)\n", i, t.result);
            return 1;
        }
        opens.push_back(t.open_ms);
        closes.push_back(t.close_ms);
    }
    report("open", opens);
    report("close", closes);
    std::remove(wav.c_str());

    platform_synth_render_to_wav(nullptr);
    std::vector<double> speaker_opens;
    MMRESULT speakers = MMSYSERR_NOERROR;
    for (int i = 0; i < std::min(runs, 5); ++i) {
        timed_open t = open_and_close();
        speakers = t.result;
        speaker_opens.push_back(t.open_ms);
    }
    std::printf("device 0 to the speakers: %s (result %u)\n",
                speakers == MMSYSERR_NOERROR ? "opened" : "no sound output, did not open", speakers);
    report(speakers == MMSYSERR_NOERROR ? "open" : "time to fail", speaker_opens);
    return 0;
}
