// Choosing a device by name: an exact name first, otherwise a part of a name in any case that
// only one device has; ambiguous and unknown names are refused.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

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

// The same with the list the system gives now: every number found in a device's name still
// chooses that number, and every name that no other device has chooses its device. Run on its
// own with a JACK server whose ports carry other devices' numbers in their names
// (e2e/jack_device_choice.sh sets SMF_TEST_NAMES_WITH_NUMBERS), where the list must hold one.
TEST(DeviceChoice, ANumberIsANumberInTheSystemsOwnList)
{
    smf_device_list *list = smf_devices();
    ASSERT_NE(list, nullptr);
    const unsigned count = smf_device_count(list);  // none at all under wine
    bool number_of_another = false;
    for (unsigned i = 0; i < count; ++i) {
        const std::string name = smf_device_name(list, i);
        SCOPED_TRACE(std::to_string(i) + " " + name);
        for (size_t at = name.find_first_of("0123456789"); at != std::string::npos;
             at = name.find_first_of("0123456789", at)) {
            const std::string digits = name.substr(at, name.find_first_not_of("0123456789", at) - at);
            at += digits.size();
            if (digits.size() > 9)
                continue;
            const unsigned number = static_cast<unsigned>(std::stoul(digits));
            number_of_another = number_of_another || number != i;
            unsigned id = 12345;
            EXPECT_EQ(smf_device_find(list, digits.c_str(), &id), SMF_FIND_CHOSEN) << digits;
            EXPECT_EQ(id, number) << digits;
        }
        unsigned same = 0;
        for (unsigned j = 0; j < count; ++j)
            same += name == smf_device_name(list, j);
        if (same == 1) {
            unsigned id = 12345;
            EXPECT_EQ(smf_device_find(list, name.c_str(), &id), SMF_FIND_CHOSEN);
            EXPECT_EQ(id, i);
        }
    }
    unsigned id = 12345;
    const std::string past_the_end = std::to_string(count);
    EXPECT_EQ(smf_device_find(list, past_the_end.c_str(), &id), SMF_FIND_CHOSEN);
    EXPECT_EQ(id, count);
    if (std::getenv("SMF_TEST_NAMES_WITH_NUMBERS")) {
        EXPECT_TRUE(number_of_another) << "no device's name holds another device's number";
    }
    smf_devices_free(list);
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
