// A scripted MIDI input for the recorder: the test hands it packets with the stamps it chooses,
// on the test's own thread, and says when the source goes away; its clock moves only when told.
#ifndef TESTS_RECORDER_SCRIPTED_INPUT_H
#define TESTS_RECORDER_SCRIPTED_INPUT_H

#include <atomic>
#include <cstdint>
#include <vector>

#include "input.h"

struct scripted_input_state {
    std::atomic<uint64_t> now_us{1000000};
    std::atomic<bool> gone{false};
    smf::input_receive receive = nullptr;
    void *context = nullptr;
    bool stopped = false;

    // One packet, as the system's callback would hand it; false when the input is not started.
    bool deliver(std::vector<uint8_t> bytes, uint64_t stamp_us)
    {
        if (!receive || stopped)
            return false;
        receive(context, bytes.data(), static_cast<uint32_t>(bytes.size()), stamp_us);
        return true;
    }
};

// The device the recorder owns; the state stays with the test.
struct scripted_input final : smf::input_device {
    scripted_input_state *state;
    explicit scripted_input(scripted_input_state *s) : state(s) {}
    bool start(smf::input_receive receive, void *context) override
    {
        state->receive = receive;
        state->context = context;
        return true;
    }
    void stop() override { state->stopped = true; }
    uint64_t now_us() override { return state->now_us.load(); }
    bool gone() override { return state->gone.load(); }
};

#endif
