// Streams messages through the port backend (device 1) as fast as it takes them while the JACK
// server is killed (or stopped) from outside, and checks that no send outlived the bound: the
// one caught by the server's end returns false within it, and every send after it fails at once.
//
// Closing the device afterwards must not wait for the server either.
//
//   send_through_kill   prints "streaming" once the stream runs, then a summary; exit 0 when every
//                       check held, 1 when one did not, 2 when device 1 did not open.
#include <chrono>
#include <cstdio>
#include <thread>

#include "probe_device.h"

namespace {

using clock_type = std::chrono::steady_clock;

double ms_between(clock_type::time_point a, clock_type::time_point b)
{
    return std::chrono::duration<double, std::milli>(b - a).count();
}

}  // namespace

int main()
{
    constexpr double send_limit_ms = 500;     // "well under a second"
    constexpr double fail_fast_limit_ms = 50; // a send after the failure, on a busy machine
    constexpr double close_limit_ms = 1000;

    int result = 0;
    std::unique_ptr<smf::device> device = probe_open(1, &result);
    if (!device) {
        std::printf("device 1 did not open (%d)\n", result);
        return 2;
    }

    const auto start = clock_type::now();
    long sent = 0, delivered = 0, failed = 0, delivered_after_failure = 0;
    double longest_ms = 0, longest_after_failure_ms = 0, failing_send_ms = 0;
    bool failing = false;
    clock_type::time_point first_failure;
    for (;;) {
        const uint8_t note[3] = {static_cast<uint8_t>(sent % 2 ? 0x80 : 0x90), 60, 100};
        const auto before = clock_type::now();
        bool ok = probe_send(*device, note, sizeof note);
        const auto after = clock_type::now();
        const double took = ms_between(before, after);
        ++sent;
        if (took > longest_ms)
            longest_ms = took;
        if (failing && took > longest_after_failure_ms)
            longest_after_failure_ms = took;
        if (ok) {
            ++delivered;
            if (failing)
                ++delivered_after_failure;
        } else {
            ++failed;
            if (!failing) {
                failing = true;
                first_failure = after;
                failing_send_ms = took;
            }
        }
        if (sent == 20000) {
            std::printf("streaming\n");
            std::fflush(stdout);
        }
        if (failing) {
            // From here on, a send every millisecond for a second: each must fail at once.
            if (ms_between(first_failure, after) > 1000)
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        if (ms_between(start, after) > 20000)
            break;
    }
    std::printf("sends: %ld, delivered %ld, failed %ld (%ld delivered after the first failure)\n",
                sent, delivered, failed, delivered_after_failure);
    std::printf("longest send: %.3f ms; the first failing send: %.3f ms; longest after it: %.3f ms\n",
                longest_ms, failing_send_ms, longest_after_failure_ms);

    bool good = true;
    if (!failing) {
        std::printf("FAIL: no send failed within 20 s: the server's death went unnoticed\n");
        good = false;
    }
    if (longest_ms > send_limit_ms) {
        std::printf("FAIL: a send took %.3f ms (limit %.0f ms)\n", longest_ms, send_limit_ms);
        good = false;
    }
    if (failing && longest_after_failure_ms > fail_fast_limit_ms) {
        std::printf("FAIL: a send after the failure took %.3f ms (limit %.0f ms)\n",
                    longest_after_failure_ms, fail_fast_limit_ms);
        good = false;
    }
    if (delivered_after_failure > 0) {
        std::printf("FAIL: %ld sends claimed delivery after the server was gone\n", delivered_after_failure);
        good = false;
    }
    std::fflush(stdout);

    // Closing waits for the server only while it runs: a gone or frozen one is left to a thread.
    const auto close_start = clock_type::now();
    device.reset();
    const double close_ms = ms_between(close_start, clock_type::now());
    std::printf("close: %.1f ms\n", close_ms);
    if (close_ms > close_limit_ms) {
        std::printf("FAIL: closing took %.1f ms (limit %.0f ms)\n", close_ms, close_limit_ms);
        good = false;
    }
    return good ? 0 : 1;
}
