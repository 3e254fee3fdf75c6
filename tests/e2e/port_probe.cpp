// Drives the port backend from standard input, one command a line, answering each on a line:
//   open N          opens device N (1 is the first port)       -> "open N: RESULT"
//   note N KEY      note-on KEY, velocity 127, on device N     -> "note N: ok" or "note N: failed"
//   later N KEY MS  the same note-on, due MS milliseconds from now
//                                                              -> "later N: ok" or "later N: failed"
//   sysex N LENGTH  F0 7D, LENGTH-3 counting bytes, F7         -> "sysex N: ok" or "... failed"
//   burst N COUNT   COUNT messages at once, note-on and note-off of key 48 by turns
//                                                              -> "burst N: OK_COUNT ok"
//   release N       the end of a song on device N: notes and pedals off on every channel
//                                                              -> "release N: ok" or "... failed"
//   close N         closes device N                            -> "close N"
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "probe_device.h"

int main()
{
    std::map<unsigned, std::unique_ptr<smf::device>> devices;
    char line[256];
    while (std::fgets(line, sizeof line, stdin)) {
        char command[16] = "";
        unsigned n = 0, value = 0;
        unsigned ahead = 0;
        int fields = std::sscanf(line, "%15s %u %u %u", command, &n, &value, &ahead);
        std::string what = command;
        if (fields >= 2 && what == "open") {
            int result = 0;
            devices[n] = n > 0 ? probe_open(n, &result) : nullptr;
            // The old numbering of the answer: 0 opened, 2 no such device, 1 any other failure.
            std::printf("open %u: %u\n", n, devices[n] ? 0u : result == smf::OPEN_NO_SUCH_DEVICE ? 2u : 1u);
        } else if (fields == 3 && (what == "note" || what == "sysex") && devices[n]) {
            std::vector<uint8_t> bytes;
            if (what == "note") {
                bytes = {0x90, static_cast<uint8_t>(value), 0x7F};
            } else {
                bytes = {0xF0, 0x7D};
                for (unsigned i = 0; i + 3 < value; ++i)
                    bytes.push_back(static_cast<uint8_t>(i & 0x7F));
                bytes.push_back(0xF7);
            }
            bool ok = probe_send(*devices[n], bytes.data(), bytes.size());
            std::printf("%s %u: %s\n", command, n, ok ? "ok" : "failed");
        } else if (fields == 3 && what == "burst" && devices[n]) {
            unsigned ok = 0;
            for (unsigned i = 0; i < value; ++i) {
                const uint8_t note[3] = {static_cast<uint8_t>(i % 2 ? 0x80 : 0x90), 48, 0x7F};
                ok += probe_send(*devices[n], note, sizeof note);
            }
            std::printf("burst %u: %u ok\n", n, ok);
        } else if (fields == 4 && what == "later" && devices[n]) {
            const uint8_t note[3] = {0x90, static_cast<uint8_t>(value), 0x7F};
            const uint32_t due = smf::system_clock().now_ms() + ahead;
            bool ok = devices[n]->send(note, sizeof note, due, smf::MESSAGE_SHORT) == smf::DEVICE_OK;
            std::printf("later %u: %s\n", n, ok ? "ok" : "failed");
        } else if (fields >= 2 && what == "release" && devices[n]) {
            std::printf("release %u: %s\n", n, devices[n]->release() == smf::DEVICE_OK ? "ok" : "failed");
        } else if (fields >= 2 && what == "close") {
            devices.erase(n);
            std::printf("close %u\n", n);
        } else {
            std::printf("bad command: %s", line);
        }
        std::fflush(stdout);
    }
    return 0;
}
