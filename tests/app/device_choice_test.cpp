// Choosing a device by name: an exact name first, otherwise a part of a name in any case that
// only one device has; ambiguous and unknown names are refused.
#include <gtest/gtest.h>

#include "device_choice.h"
#include "smf_player.h"

namespace {

const std::vector<std::string> devices = {
    "FluidSynth built-in synthesizer",
    "listener:in",
    "listener:in 2",
    "Roland SC-88:MIDI In",
    "Roland SC-88 Pro:MIDI In",
    "USB MIDI",
    "USB MIDI",
    "ZynAddSubFX:midi_input (JACK)",
    "port-0:in (JACK)",
};

struct choice_case {
    const char *wanted;
    int result;
    unsigned index;  // when chosen
};

const choice_case cases[] = {
    {"listener:in", SMF_FIND_CHOSEN, 1},             // exact, although "listener:in 2" contains it
    {"LISTENER:IN 2", SMF_FIND_CHOSEN, 2},           // the only one containing it, in any case
    {"in 2", SMF_FIND_CHOSEN, 2},
    {"fluidsynth", SMF_FIND_CHOSEN, 0},
    {"Built-In", SMF_FIND_CHOSEN, 0},
    {"Roland SC-88:MIDI In", SMF_FIND_CHOSEN, 3},    // exact, and a part of no other
    {"sc-88 pro", SMF_FIND_CHOSEN, 4},
    {"sc-88", SMF_FIND_AMBIGUOUS, 0},                // a part of two names
    {"listener", SMF_FIND_AMBIGUOUS, 0},
    {"USB MIDI", SMF_FIND_AMBIGUOUS, 0},             // two devices of exactly this name
    {"midi", SMF_FIND_AMBIGUOUS, 0},
    {"timidity", SMF_FIND_UNKNOWN, 0},
    {"listener:in 3", SMF_FIND_UNKNOWN, 0},
    {"listener in", SMF_FIND_UNKNOWN, 0},
    {"zynaddsubfx", SMF_FIND_CHOSEN, 7},             // every letter folds, A to Z
    {"ZYNADDSUBFX:MIDI_INPUT", SMF_FIND_CHOSEN, 7},
    {"PORT-0", SMF_FIND_CHOSEN, 8},
};

TEST(DeviceChoice, ByNameExactFirstThenTheOnlyPartInAnyCase)
{
    for (const choice_case &c : cases) {
        SCOPED_TRACE(c.wanted);
        unsigned index = 99;
        EXPECT_EQ(smf::choose_device(devices, c.wanted, &index), c.result);
        if (c.result == SMF_FIND_CHOSEN) {
            EXPECT_EQ(index, c.index);
        }
    }
}

// A number is a device number before it is a name: digits never choose a port whose name holds
// them ("port-0:in"), and the list is not even looked at. Ten digits are no device number.
TEST(DeviceChoice, ANumberIsANumberBeforeItIsAName)
{
    const struct {
        const char *wanted;
        int result;
        unsigned id;
    } numbers[] = {{"0", SMF_FIND_CHOSEN, 0}, {"2", SMF_FIND_CHOSEN, 2}, {"007", SMF_FIND_CHOSEN, 7},
                   {"999999999", SMF_FIND_CHOSEN, 999999999}, {"1234567890", SMF_FIND_UNKNOWN, 0},
                   {"1a", SMF_FIND_UNKNOWN, 0}, {"", SMF_FIND_UNKNOWN, 0}};
    for (const auto &n : numbers) {
        SCOPED_TRACE(n.wanted);
        unsigned id = 12345;
        EXPECT_EQ(smf_device_find(nullptr, n.wanted, &id), n.result);
        if (n.result == SMF_FIND_CHOSEN) {
            EXPECT_EQ(id, n.id);
        }
    }
}

TEST(DeviceChoice, NoDevicesKnowNoName)
{
    unsigned index = 0;
    EXPECT_EQ(smf::choose_device({}, "listener", &index), SMF_FIND_UNKNOWN);
}

TEST(DeviceChoice, CaseFoldingLeavesOtherBytesAlone)
{
    // UTF-8 names: only ASCII letters fold, so no byte of a Japanese name matches another's.
    const std::vector<std::string> names = {"内蔵シンセサイザー", "外部音源"};
    unsigned index = 9;
    EXPECT_EQ(smf::choose_device(names, "シンセ", &index), SMF_FIND_CHOSEN);
    EXPECT_EQ(index, 0u);
    EXPECT_EQ(smf::choose_device(names, "音源", &index), SMF_FIND_CHOSEN);
    EXPECT_EQ(index, 1u);
}

}  // namespace
