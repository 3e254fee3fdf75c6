// smfplay's command line: good usages and what they ask for, bad ones refused with status 2,
// and the forms of a start position.
#include <gtest/gtest.h>

#include "options.h"

namespace {

// One command line and what parse_options should make of it. The expected fields after result are
// compared only when result is OPTIONS_OK, so refused rows carry defaults that are never checked.
// The device is kept as text because -d takes a number or a name alike, and start is in seconds.
struct usage_case {
    std::vector<std::string> arguments;
    int result;
    std::vector<std::string> files;
    std::string device;
    double start;
    std::string wav;
    bool list;
};

// The good rows show the accepted forms: "-d 2", "-d2" and "--device=" alike, options after files,
// "--" ending options so that "-d.mid" is a file, and "-" as a file. Without -d the device is
// always "0". The bad rows show that a value is missing at the end or given empty, that "--wavs"
// is an unknown option and no abbreviation of --wav, that a start of "1:75" or "-5" is refused,
// and that --wav refuses any device but "0", named or numbered.
const usage_case usages[] = {
    {{"a.mid"}, OPTIONS_OK, {"a.mid"}, "0", 0, "", false},
    {{"a.mid", "b.mid"}, OPTIONS_OK, {"a.mid", "b.mid"}, "0", 0, "", false},
    {{"-d", "2", "a.mid"}, OPTIONS_OK, {"a.mid"}, "2", 0, "", false},
    {{"-d2", "a.mid"}, OPTIONS_OK, {"a.mid"}, "2", 0, "", false},
    {{"--device=listener:in", "a.mid"}, OPTIONS_OK, {"a.mid"}, "listener:in", 0, "", false},
    {{"a.mid", "-d", "SC-88"}, OPTIONS_OK, {"a.mid"}, "SC-88", 0, "", false},
    {{"-s", "75", "a.mid"}, OPTIONS_OK, {"a.mid"}, "0", 75, "", false},
    {{"-s", "1:15.5", "a.mid"}, OPTIONS_OK, {"a.mid"}, "0", 75.5, "", false},
    {{"--wav", "out.wav", "a.mid"}, OPTIONS_OK, {"a.mid"}, "0", 0, "out.wav", false},
    {{"--wav=out.wav", "-d", "0", "a.mid"}, OPTIONS_OK, {"a.mid"}, "0", 0, "out.wav", false},
    {{"-l"}, OPTIONS_OK, {}, "0", 0, "", true},
    {{"--", "-d.mid"}, OPTIONS_OK, {"-d.mid"}, "0", 0, "", false},
    {{"-"}, OPTIONS_OK, {"-"}, "0", 0, "", false},
    {{}, OPTIONS_BAD, {}, "0", 0, "", false},                      // nothing to play
    {{"-d"}, OPTIONS_BAD, {}, "0", 0, "", false},                  // a value missing
    {{"a.mid", "-s"}, OPTIONS_BAD, {}, "0", 0, "", false},
    {{"-d", "", "a.mid"}, OPTIONS_BAD, {}, "0", 0, "", false},     // an empty value
    {{"-x", "a.mid"}, OPTIONS_BAD, {}, "0", 0, "", false},         // unknown options
    {{"--wavs", "x", "a.mid"}, OPTIONS_BAD, {}, "0", 0, "", false},
    {{"-s", "1:75", "a.mid"}, OPTIONS_BAD, {}, "0", 0, "", false}, // a start that is no time
    {{"-s", "-5", "a.mid"}, OPTIONS_BAD, {}, "0", 0, "", false},
    {{"--wav", "o.wav", "-d", "1", "a.mid"}, OPTIONS_BAD, {}, "0", 0, "", false},  // only device 0 renders
    {{"--wav", "o.wav", "-d", "listener", "a.mid"}, OPTIONS_BAD, {}, "0", 0, "", false},
};

// Each row is parsed into a fresh smfplay_options, so no value can leak from the row before.
TEST(SmfplayOptions, GoodAndBadUsages)
{
    for (const usage_case &c : usages) {
        // Arguments are joined in brackets so that the trace shows where each one ends and an
        // empty argument shows as "[]".
        std::string joined;
        for (const std::string &a : c.arguments) joined += "[" + a + "]";
        SCOPED_TRACE(joined);
        smfplay_options options;
        std::string error;
        // ASSERT ends the whole test on the first wrong status, because the field checks below
        // would only repeat that failure.
        ASSERT_EQ(parse_options(c.arguments, &options, &error), c.result);
        // A refusal must come with a message. Its options are not compared, as a refused parse may
        // have filled some of them.
        if (c.result != OPTIONS_OK) {
            EXPECT_FALSE(error.empty());
            continue;
        }
        EXPECT_EQ(options.files, c.files);
        EXPECT_EQ(options.device, c.device);
        // EXPECT_DOUBLE_EQ because the start is computed, for example "1:15.5" as 60 + 15.5 =
        // 75.5.
        EXPECT_DOUBLE_EQ(options.start, c.start);
        EXPECT_EQ(options.wav, c.wav);
        EXPECT_EQ(options.list, c.list);
    }
}

// Defaults are tempo 1.0 and loops 1. A bare --loop gives 0, meaning until stopped, and only a
// following number becomes the count: "./3" after --loop stays a file. Tempo 0.25 and 4 pass while
// 0.2 and 4.01 fail, and --loop=0 is refused. --wav refuses an endless loop but accepts a counted
// one, since the file needs an end.
TEST(SmfplayOptions, TempoLoopAndLyrics)
{
    const struct {
        std::vector<std::string> arguments;
        int result;
        double tempo;
        int loops;
        bool lyrics;
        std::vector<std::string> files;
    } cases[] = {
        {{"a.mid"}, OPTIONS_OK, 1.0, 1, false, {"a.mid"}},
        {{"--tempo", "1.5", "a.mid"}, OPTIONS_OK, 1.5, 1, false, {"a.mid"}},
        {{"--tempo=0.25", "a.mid"}, OPTIONS_OK, 0.25, 1, false, {"a.mid"}},
        {{"--tempo", "4", "a.mid"}, OPTIONS_OK, 4.0, 1, false, {"a.mid"}},
        {{"--loop", "a.mid"}, OPTIONS_OK, 1.0, 0, false, {"a.mid"}},          // until stopped
        {{"--loop", "3", "a.mid"}, OPTIONS_OK, 1.0, 3, false, {"a.mid"}},     // a number: the count
        {{"--loop=2", "a.mid", "b.mid"}, OPTIONS_OK, 1.0, 2, false, {"a.mid", "b.mid"}},
        {{"a.mid", "--loop"}, OPTIONS_OK, 1.0, 0, false, {"a.mid"}},
        {{"--lyrics", "--loop", "./3"}, OPTIONS_OK, 1.0, 0, true, {"./3"}},
        {{"--tempo", "4.01", "a.mid"}, OPTIONS_BAD, 1.0, 1, false, {}},
        {{"--tempo", "0.2", "a.mid"}, OPTIONS_BAD, 1.0, 1, false, {}},
        {{"--tempo", "fast", "a.mid"}, OPTIONS_BAD, 1.0, 1, false, {}},
        {{"--tempo", "-1", "a.mid"}, OPTIONS_BAD, 1.0, 1, false, {}},
        {{"--tempo"}, OPTIONS_BAD, 1.0, 1, false, {}},
        {{"--loop=0", "a.mid"}, OPTIONS_BAD, 1.0, 1, false, {}},
        {{"--loop=x", "a.mid"}, OPTIONS_BAD, 1.0, 1, false, {}},
        {{"--loops", "a.mid"}, OPTIONS_BAD, 1.0, 1, false, {}},
        {{"--wav", "o.wav", "--loop", "a.mid"}, OPTIONS_BAD, 1.0, 1, false, {}},  // a WAV file without end
        {{"--wav", "o.wav", "--loop", "2", "a.mid"}, OPTIONS_OK, 1.0, 2, false, {"a.mid"}},
    };
    // Each row follows the same steps as GoodAndBadUsages, checking the fields this table is
    // about.
    for (const auto &c : cases) {
        std::string joined;
        for (const std::string &a : c.arguments) joined += "[" + a + "]";
        SCOPED_TRACE(joined);
        smfplay_options options;
        std::string error;
        ASSERT_EQ(parse_options(c.arguments, &options, &error), c.result);
        if (c.result != OPTIONS_OK) {
            EXPECT_FALSE(error.empty());
            continue;
        }
        EXPECT_DOUBLE_EQ(options.tempo, c.tempo);
        EXPECT_EQ(options.loops, c.loops);
        EXPECT_EQ(options.lyrics, c.lyrics);
        EXPECT_EQ(options.files, c.files);
    }
}

// Unlike an empty argument list, which is refused for having nothing to play, --help alone is
// accepted and only sets the help flag.
TEST(SmfplayOptions, HelpNeedsNoFile)
{
    smfplay_options options;
    std::string error;
    EXPECT_EQ(parse_options({"--help"}, &options, &error), OPTIONS_OK);
    EXPECT_TRUE(options.help);
}

// A start is plain seconds with an optional fraction, or m:ss, or h:mm:ss. Each part after the
// first has exactly two digits and stays below 60, and only the last part may carry a fraction.
// The first part is unbounded, so "90:00" is 5400 s, and "1:02:05" is 3600 + 120 + 5 = 3725 s.
// "1.", ".5", "1e3" and "inf" are refused, so both digits and the point are required where a
// fraction is given.
TEST(SmfplayOptions, StartPositionForms)
{
    const struct {
        const char *text;
        bool ok;
        double seconds;
    } forms[] = {
        {"75", true, 75},       {"1.5", true, 1.5},    {"0", true, 0},          {"1:15", true, 75},
        {"1:15.5", true, 75.5}, {"0:00", true, 0},     {"12:00", true, 720},    {"1:02:05", true, 3725},
        {"90:00", true, 5400},  {"", false, 0},        {"abc", false, 0},       {"1:5", false, 0},
        {"1:60", false, 0},     {"1:", false, 0},      {":15", false, 0},       {"1.5:00", false, 0},
        {"1:2:3:4", false, 0},  {"-1", false, 0},      {"1e3", false, 0},       {"inf", false, 0},
        {"1.", false, 0},       {".5", false, 0},      {"1:15:", false, 0},     {"1:00:60", false, 0},
        // Two digits before the decimal point after the first part, in every part.
        {"0:5.5", false, 0},    {"0:05.5", true, 5.5}, {"1:2:03", false, 0},    {"1:02:3", false, 0},
        {"1:02:03.25", true, 3723.25}, {"1:002", false, 0},
    };
    for (const auto &f : forms) {
        SCOPED_TRACE(f.text);
        // Starting from -1 shows a success that never wrote the seconds, since every expected
        // value is 0 or more.
        double seconds = -1;
        EXPECT_EQ(parse_start(f.text, &seconds), f.ok);
        if (f.ok) {
            EXPECT_DOUBLE_EQ(seconds, f.seconds);
        }
    }
}

}  // namespace

namespace {

// The practice options: what each asks for, and every value out of its range refused (status 2)
// with a message, before anything is played or written.
TEST(SmfplayOptions, PracticeValuesAndRefusals)
{
    // The mask has one bit per channel, channel n at bit n-1. "1,3-4,16" clears bits 0, 2, 3 and
    // 15, which leaves 0x7FF2. "--solo 2-3" keeps bits 1 and 2 (6), and the later "--mute 3"
    // clears bit 2, leaving 2. Ranges must run low to high. Transpose is a whole number from -24
    // to 24, volume a whole number up to 200, and gain up to 10 on device 0 only. A count-in of 4
    // passes while -1 and 33 fail. "out.WAV" is accepted, while "out.mp3" and "out" with no
    // extension are refused.
    const struct {
        std::vector<std::string> arguments;
        int result;
        int transpose;
        unsigned mask;
        double a, b;
    } cases[] = {
        {{"--transpose", "-24", "a.mid"}, OPTIONS_OK, -24, 0xFFFF, 0, 0},
        {{"--transpose=+7", "a.mid"}, OPTIONS_OK, 7, 0xFFFF, 0, 0},
        {{"--mute", "1,3-4,16", "a.mid"}, OPTIONS_OK, 0, 0xFFFF & ~(1u | 4u | 8u | 0x8000u), 0, 0},
        {{"--solo", "2-3", "--mute", "3", "a.mid"}, OPTIONS_OK, 0, 2u, 0, 0},
        {{"--ab", "1:00-1:30.5", "a.mid"}, OPTIONS_OK, 0, 0xFFFF, 60, 90.5},
        {{"--ab", "5-10", "--loop", "--count-in", "4", "--tempo-step", "0.25", "--tempo-max", "1", "a.mid"},
         OPTIONS_OK, 0, 0xFFFF, 5, 10},
        {{"--render", "out.WAV", "--gain", "10", "--volume", "200", "a.mid"}, OPTIONS_OK, 0, 0xFFFF, 0, 0},
        {{"--transpose", "25", "a.mid"}, OPTIONS_BAD, 0, 0, 0, 0},
        {{"--transpose", "-25", "a.mid"}, OPTIONS_BAD, 0, 0, 0, 0},
        {{"--transpose", "1.5", "a.mid"}, OPTIONS_BAD, 0, 0, 0, 0},
        {{"--mute", "0", "a.mid"}, OPTIONS_BAD, 0, 0, 0, 0},
        {{"--mute", "17", "a.mid"}, OPTIONS_BAD, 0, 0, 0, 0},
        {{"--solo", "4-1", "a.mid"}, OPTIONS_BAD, 0, 0, 0, 0},
        {{"--solo", "1,,2", "a.mid"}, OPTIONS_BAD, 0, 0, 0, 0},
        {{"--mute", "1-", "a.mid"}, OPTIONS_BAD, 0, 0, 0, 0},
        {{"--ab", "1:30-1:00", "a.mid"}, OPTIONS_BAD, 0, 0, 0, 0},   // B before A
        {{"--ab", "10-10", "a.mid"}, OPTIONS_BAD, 0, 0, 0, 0},
        {{"--ab", "10", "a.mid"}, OPTIONS_BAD, 0, 0, 0, 0},
        {{"--count-in", "-1", "a.mid"}, OPTIONS_BAD, 0, 0, 0, 0},
        {{"--count-in", "33", "a.mid"}, OPTIONS_BAD, 0, 0, 0, 0},
        {{"--tempo-step", "-0.1", "a.mid"}, OPTIONS_BAD, 0, 0, 0, 0},
        {{"--tempo-max", "5", "a.mid"}, OPTIONS_BAD, 0, 0, 0, 0},
        {{"--gain", "10.5", "a.mid"}, OPTIONS_BAD, 0, 0, 0, 0},
        {{"--gain", "1", "-d", "2", "a.mid"}, OPTIONS_BAD, 0, 0, 0, 0},
        {{"--volume", "201", "a.mid"}, OPTIONS_BAD, 0, 0, 0, 0},
        {{"--volume", "50.5", "a.mid"}, OPTIONS_BAD, 0, 0, 0, 0},
        {{"--render", "out.mp3", "a.mid"}, OPTIONS_BAD, 0, 0, 0, 0},  // an unknown extension
        {{"--render", "out", "a.mid"}, OPTIONS_BAD, 0, 0, 0, 0},
        {{"--render", "out.flac", "--wav", "o.wav", "a.mid"}, OPTIONS_BAD, 0, 0, 0, 0},
        {{"--render", "out.flac", "-d", "1", "a.mid"}, OPTIONS_BAD, 0, 0, 0, 0},
        {{"--render", "out.ogg", "--loop", "a.mid"}, OPTIONS_BAD, 0, 0, 0, 0},
        {{"--render", "out.opus", "a.mid", "b.mid"}, OPTIONS_BAD, 0, 0, 0, 0},
        {{"-", "-"}, OPTIONS_BAD, 0, 0, 0, 0},  // standard input read twice
    };
    for (const auto &c : cases) {
        std::string joined;
        for (const std::string &a : c.arguments) joined += "[" + a + "]";
        SCOPED_TRACE(joined);
        smfplay_options options;
        std::string error;
        ASSERT_EQ(parse_options(c.arguments, &options, &error), c.result);
        if (c.result != OPTIONS_OK) {
            EXPECT_FALSE(error.empty());
            continue;
        }
        EXPECT_EQ(options.transpose, c.transpose);
        EXPECT_EQ(options.channel_mask, c.mask);
        // ab is expected exactly when B lies after A, so rows without --ab (0 and 0) expect it
        // off. "10-10" is refused for the same reason.
        EXPECT_EQ(options.ab, c.b > c.a);
        EXPECT_DOUBLE_EQ(options.ab_a, c.a);
        EXPECT_DOUBLE_EQ(options.ab_b, c.b);
    }
}

// The values that need a look beyond the table: a section's passes and tempo, device 0's gain and
// volume, and a .wav rendering written as --wav writes it (songs one after another).
TEST(SmfplayOptions, PracticeSectionAndOutput)
{
    // A .wav rendering is stored as options.wav with render left empty. That is why two songs are
    // accepted here, while "--render out.opus" with two files is refused.
    smfplay_options options;
    std::string error;
    ASSERT_EQ(parse_options({"--ab", "5-10", "--loop", "3", "--count-in", "4", "--tempo-step", "0.25", "--tempo-max",
                             "1", "--gain", "2.5", "--volume", "80", "--render", "x.wav", "a.mid", "b.mid"},
                            &options, &error),
              OPTIONS_OK)
        << error;
    // "--loop 3" given after --ab sets the number of passes, just as it does without a section.
    EXPECT_EQ(options.loops, 3);
    EXPECT_EQ(options.count_in, 4);
    EXPECT_DOUBLE_EQ(options.tempo_step, 0.25);
    EXPECT_DOUBLE_EQ(options.tempo_max, 1.0);
    EXPECT_DOUBLE_EQ(options.gain, 2.5);
    EXPECT_EQ(options.volume, 80);
    EXPECT_EQ(options.wav, "x.wav");
    EXPECT_EQ(options.render, "");
}

}  // namespace
