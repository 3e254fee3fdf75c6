// What each kind of message does to the synthesizer behind device 0, read back from FluidSynth's
// own state: channels, data byte order, note-offs, the sustain pedal, the reset controllers, and
// system exclusive messages arriving framed by F0 and F7.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include <fluidsynth.h>

#include "synth_messages.h"
#include "temp_files.h"

using namespace smf;

namespace {

const char *const soundfont = "/usr/share/sounds/sf2/TimGM6mb.sf2";
constexpr int middle_c = 60;

class SynthMessages : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // A null function for each level from FLUID_PANIC up to LAST_LOG_LEVEL turns FluidSynth's
        // logging off, so nothing it says reaches the test output.
        for (int level = FLUID_PANIC; level < LAST_LOG_LEVEL; ++level)
            fluid_set_log_function(level, nullptr, nullptr);
        // One synth serves every test of the suite. It is made once here and freed in
        // TearDownTestSuite, so its state carries from test to test.
        settings = new_fluid_settings();
        synth = new_fluid_synth(settings);
        // A failed load is only recorded here; SetUp asserts on it in each test, naming the
        // soundfont's path.
        loaded = fluid_synth_sfload(synth, soundfont, 1) != FLUID_FAILED;
    }
    static void TearDownTestSuite()
    {
        delete_fluid_synth(synth);
        delete_fluid_settings(settings);
    }
    void SetUp() override
    {
        ASSERT_TRUE(loaded) << soundfont;
        // The reset and one rendered block clear the notes, controllers and programs left by a
        // previous test.
        fluid_synth_system_reset(synth);
        render(64);
    }

    // Voice states change as blocks are rendered, as they would under a sound card.
    static void render(int frames)
    {
        std::vector<float> left(static_cast<size_t>(frames)), right(static_cast<size_t>(frames));
        fluid_synth_write_float(synth, frames, left.data(), 0, 1, right.data(), 0, 1);
    }

    static fluid_settings_t *settings;
    static fluid_synth_t *synth;
    static bool loaded;
};

fluid_settings_t *SynthMessages::settings;
fluid_synth_t *SynthMessages::synth;
bool SynthMessages::loaded;

// Voices of middle C that pass a check on the voice's state.
int voices(fluid_synth_t *synth, int (*state)(const fluid_voice_t *))
{
    fluid_voice_t *list[64] = {};
    // An id of -1 asks for every voice. The list holds at most 64, and slots the call leaves empty
    // stay null, which the loop skips.
    fluid_synth_get_voicelist(synth, list, 64, -1);
    int count = 0;
    for (fluid_voice_t *voice : list)
        if (voice && fluid_voice_get_key(voice) == middle_c && state(voice))
            ++count;
    return count;
}

// These give 1 when at least one voice of middle C is in the state and 0 otherwise, so the cases
// do not depend on how many voices a key starts.
int sounding(fluid_synth_t *synth) { return voices(synth, fluid_voice_is_playing) > 0; }
int held_by_key(fluid_synth_t *synth) { return voices(synth, fluid_voice_is_on) > 0; }
int held_by_pedal(fluid_synth_t *synth) { return voices(synth, fluid_voice_is_sustained) > 0; }

int controller(fluid_synth_t *synth, int channel, int number)
{
    int value = -1;
    fluid_synth_get_cc(synth, channel, number, &value);
    return value;
}

int program(fluid_synth_t *synth, int channel)
{
    int font = 0, bank = 0, preset = -1;
    fluid_synth_get_program(synth, channel, &font, &bank, &preset);
    return preset;
}

struct message_case {
    const char *what;
    const char *messages;  // hex bytes, one message between each '|'
    // observe reads the synth after the last message has been applied and a block rendered; its
    // result is compared with expected.
    std::function<int(fluid_synth_t *)> observe;
    int expected;
};

// Data bytes are hex. C3 13 sets channel 3 to program 0x13 = 19, BF 07 28 sets controller 7 of
// channel 15 to 0x28 = 40, and E1 01 40 gives a bend of 0x40 << 7 | 0x01 = 0x2001. The GM reset
// cases expect the defaults, volume 100 and program 0.
const message_case cases[] = {
    {"program change on its channel", "C3 13", [](fluid_synth_t *s) { return program(s, 3); }, 19},
    {"control change on its channel", "BF 07 28", [](fluid_synth_t *s) { return controller(s, 15, 7); }, 40},
    {"pitch bend, low seven bits first", "E1 01 40",
     [](fluid_synth_t *s) { int bend = -1; fluid_synth_get_pitch_bend(s, 1, &bend); return bend; }, 0x2001},
    {"note on sounds", "90 3C 64", held_by_key, 1},
    {"note off releases", "90 3C 64|80 3C 40", held_by_key, 0},
    {"note on with velocity 0 releases", "90 3C 64|90 3C 00", held_by_key, 0},
    {"the sustain pedal holds a released note", "B0 40 7F|90 3C 64|80 3C 00", held_by_pedal, 1},
    {"the reset controllers silence a note the pedal holds",
     "B0 40 7F|90 3C 64|80 3C 00|B0 78 00|B0 7B 00|B0 40 00", sounding, 0},
    {"the reset controllers silence a note still held by its key", "90 3C 64|B0 78 00|B0 7B 00|B0 40 00",
     sounding, 0},
    {"a GM reset framed by F0 and F7 restores the volume", "B0 07 28|F0 7E 7F 09 01 F7",
     [](fluid_synth_t *s) { return controller(s, 0, 7); }, 100},
    {"a GM reset restores the program", "C0 13|F0 7E 7F 09 01 F7", [](fluid_synth_t *s) { return program(s, 0); },
     0},
    {"a GM reset silences the notes", "90 3C 64|F0 7E 7F 09 01 F7", sounding, 0},
};

TEST_F(SynthMessages, EachKindActsAsOnADevice)
{
    for (const message_case &c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from its own reset, so earlier cases leave no note, controller or
        // program behind.
        fluid_synth_system_reset(synth);
        render(64);
        std::istringstream messages(c.messages);
        std::string message;
        // Each '|' piece is one message, applied on its own and followed by a rendered block, so
        // note-offs and the pedal act between messages as they would in time.
        while (std::getline(messages, message, '|')) {
            std::vector<uint8_t> bytes = hex_bytes(message.c_str());
            EXPECT_TRUE(apply_synth_message(synth, bytes.data(), bytes.size())) << message;
            render(64);
        }
        EXPECT_EQ(c.expected, c.observe(synth));
    }
}

TEST_F(SynthMessages, IncompleteMessagesAreRefusedAndChangeNothing)
{
    // In order: nothing, data with no status byte, a note-on without velocity, a program change
    // without its program, and a pitch bend missing its high byte.
    const char *const incomplete[] = {"", "3C 64", "90 3C", "C5", "E0 00"};
    for (const char *text : incomplete) {
        std::vector<uint8_t> bytes = hex_bytes(text);
        EXPECT_FALSE(synth_message_complete(bytes.data(), bytes.size())) << '"' << text << '"';
        EXPECT_FALSE(apply_synth_message(synth, bytes.data(), bytes.size())) << '"' << text << '"';
    }
    // No voice may have started, and channel 5 keeps program 0, which a whole C5 message would
    // change.
    render(64);
    EXPECT_EQ(0, fluid_synth_get_active_voice_count(synth));
    EXPECT_EQ(0, program(synth, 5));
}

TEST_F(SynthMessages, SystemCommonAndRealTimeBytesAreTakenAndIgnored)
{
    // Timing clock, active sensing, a song position, an empty system exclusive and a lone F0: each
    // is accepted, and afterwards no voice is active.
    const char *const ignored[] = {"F8", "FE", "F2 00 00", "F0 F7", "F0"};
    for (const char *text : ignored) {
        std::vector<uint8_t> bytes = hex_bytes(text);
        EXPECT_TRUE(apply_synth_message(synth, bytes.data(), bytes.size())) << text;
    }
    render(64);
    EXPECT_EQ(0, fluid_synth_get_active_voice_count(synth));
}

// A message in pieces, as a file's F7 escapes carry it, is applied once whole; a status message
// between the pieces abandons it, a real-time byte does not.
TEST_F(SynthMessages, PiecesOfAMessageAreJoined)
{
    struct joined_case {
        const char *what;
        const char *messages;  // as the device receives them, '|' between
        int volume;            // controller 7 of channel 0 afterwards (a GM reset sets 100)
    };
    // 0x28 is 40 and 0x30 is 48. A status message between the pieces leaves 48, because the later
    // 09 01 F7 then has no message open. Pieces with none open leave 40.
    const joined_case cases[] = {
        {"whole", "B0 07 28|F0 7E 7F 09 01 F7", 100},
        {"in two pieces", "B0 07 28|F0 7E 7F|09 01 F7", 100},
        {"in three, the last a lone F7", "B0 07 28|F0 7E|7F 09 01|F7", 100},
        {"a real-time byte between", "B0 07 28|F0 7E 7F|F8|09 01 F7", 100},
        {"a status message between abandons it", "B0 07 28|F0 7E 7F|B0 07 30|09 01 F7", 0x30},
        {"pieces with none open have no effect", "B0 07 28|09 01 F7|7E 7F", 40},
        {"a new message replaces an open one", "B0 07 28|F0 43 10|F0 7E 7F|09 01 F7", 100},
    };
    for (const joined_case &c : cases) {
        SCOPED_TRACE(c.what);
        fluid_synth_system_reset(synth);
        render(64);
        // A fresh joiner per case, so a piece left open by one case is never completed by the
        // next.
        sysex_joiner joiner;
        std::istringstream messages(c.messages);
        std::string text;
        while (std::getline(messages, text, '|')) {
            std::vector<uint8_t> bytes = hex_bytes(text.c_str());
            const uint8_t *message = nullptr;
            size_t length = 0;
            // refuse is not expected for any of these inputs. Only apply hands back a whole
            // message in message and length; any other result leaves nothing to apply yet.
            join_result result = join_sysex(&joiner, bytes.data(), bytes.size(), &message, &length);
            ASSERT_NE(result, join_result::refuse) << text;
            if (result == join_result::apply) {
                EXPECT_TRUE(apply_synth_message(synth, message, length)) << text;
            }
            render(64);
        }
        EXPECT_EQ(c.volume, controller(synth, 0, 7));
    }
}

}  // namespace
