// Random event lists played through the scripted platform, with random device failures and
// start positions. Playback must end, send the chase and then channel messages in list order,
// and read nothing beyond the records (the sanitizers watch that).
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "fuzz_input.h"
#include "scripted_platform.h"
#include "smf_player.h"

namespace {

void fail(const char *what)
{
    std::fprintf(stderr, "player_fuzz: %s\n", what);
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz_input in{data, size, 0};
    scripted_platform &p = scripted_reset((uint64_t{in.byte()} << 24) | in.byte());  // near the wrap too
    uint8_t faults = in.byte();
    if (faults & 0x01) p.open_failure = smf::OPEN_NO_SUCH_DEVICE;
    if (faults & 0x02) p.prepare_result = smf::DEVICE_NO_MEMORY;
    if (faults & 0x04) p.long_result = smf::DEVICE_FAILED;
    if (faults & 0x08) p.completion = long_completion::never;
    if (faults & 0x10) p.unprepare_results = {smf::DEVICE_STILL_PLAYING, smf::DEVICE_STILL_PLAYING, in.byte() & 1 ? smf::DEVICE_OK : smf::DEVICE_FAILED};
    if (faults & 0x20) p.stall_after_message_us[in.byte() % 8] = uint64_t{in.byte()} * 10000;
    p.sleep_overshoot_us = in.byte() * 10;
    double start = (faults & 0x40) ? in.byte() / 10.0 : 0.0;

    // Each record's extra bytes in an allocation of exactly three (length - 3 in a record of
    // more than six bytes), so a read past them is caught.
    size_t count = in.byte();
    std::vector<smf_event> events(count);
    std::vector<std::unique_ptr<uint8_t[]>> extras;
    for (smf_event &e : events) {
        e.delta = in.ticks();
        uint8_t shape = in.byte();
        if (shape >= 224) {  // a long system exclusive record: any quantity, any declared length
            e.status = shape & 1 ? 0xF0 : 0xF7;
            e.length = 7 + in.byte() % 64 + (shape & 2 ? in.byte() * 8u : 0u);
            e.data1 = in.byte();
            e.data2 = in.byte();
            extras.emplace_back(new uint8_t[e.length - 3]);
            for (uint32_t i = 0; i < e.length - 3; ++i) extras.back()[i] = in.byte();
            e.extra = extras.back().get();
            continue;
        }
        static const uint8_t statuses[] = {0x80, 0x90, 0xB0, 0xC0, 0xE0, 0xA0, 0xD0, 0xFF, 0xFF, 0xF0, 0xF7, 0x00};
        uint8_t pick = in.byte();
        e.status = pick < 240 ? static_cast<uint8_t>(statuses[pick % 12] | (in.byte() & 0x0F)) : in.byte();
        if (e.status == 0xFF) e.data1 = in.byte() & 1 ? 0x51 : in.byte();
        else if (e.status >= 0xF0 && e.status != 0xFF) e.status = in.byte() & 1 ? 0xF0 : e.status;
        else e.data1 = in.byte();
        if (e.status == 0xF0 || e.status == 0xF7) e.data1 = in.byte() % 8;
        e.data2 = in.byte();
        if (in.byte() & 1) {
            extras.emplace_back(new uint8_t[3]{in.byte(), in.byte(), in.byte()});
            e.extra = extras.back().get();
        }
    }
    for (size_t i = 0; i + 1 < count; ++i) events[i].next = &events[i + 1];
    smf_writer writer{};
    writer.head = count ? &events[0] : nullptr;

    FILE *quiet = std::freopen("/dev/null", "w", stdout);
    (void)quiet;
    scripted_play(&writer, start, 0);

    // What a start position sends first (the chase: the last controller, program and bend values
    // before it, channel by channel) is followed by the song from there on: every short message
    // after the chase is a channel message of the list, in list order. Matched from the end, the
    // messages left over must all be ones a chase makes, and there are none from a start of 0.
    auto in_list = [](const smf_event &e, const scripted_message &m) {
        return e.status < 0xF0 && e.status == m.bytes[0] && e.data1 == m.bytes[1] &&
               (e.data2 == m.bytes[2] || (e.status & 0xF0) == 0xC0 || (e.status & 0xF0) == 0xD0);
    };
    size_t event = count;
    size_t message = p.messages.size();
    while (message > 0) {
        const scripted_message &m = p.messages[message - 1];
        if (!m.is_long) {
            while (event > 0 && !in_list(events[event - 1], m))
                --event;
            if (event == 0)
                break;
            --event;
        }
        --message;
    }
    for (size_t i = 0; i < message; ++i) {
        const scripted_message &m = p.messages[i];
        uint8_t kind = m.bytes[0] & 0xF0;
        if (start <= 0.0)
            fail("a message that is not in the list, or out of order");
        if (!m.is_long && kind != 0xB0 && kind != 0xC0 && kind != 0xE0)
            fail("a chase that sends what is no controller, program or bend");
    }
    if (p.device_open) fail("device left open");
    if (p.period_depth != 0) fail("timer resolution not released");
    return 0;
}
