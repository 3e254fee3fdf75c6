// smfrec's command line, and the outside texts it shows made harmless for a terminal.
#include <gtest/gtest.h>

#include "display.h"
#include "options.h"

TEST(SmfrecCliTest, OutsideTextsReachNoControlSequence)
{
    struct shown_case {
        std::string outside, shown;
    } cases[] = {
        {"smfrec:in", "smfrec:in"},
        {"\x1b]0;title\x07port", "?]0;title?port"},               // escape and bell
        {"a\rb\nc\x7f", "a?b?c?"},                                 // carriage return, line feed, DEL
#ifndef _WIN32  // names there are in the system's code page, whose bytes are left as they are
        {"\xc2\x9b" "31m", "??31m"},                               // CSI as a UTF-8 C1 control
        {"\x9b" "31m", "?31m"},                                    // CSI as a lone byte
        {"\xe3\x83\x9d\xe3\x83\xbc\xe3\x83\x88", "\xe3\x83\x9d\xe3\x83\xbc\xe3\x83\x88"},  // ポート
        {"cut \xe3\x83", "cut ??"},                                // a character cut short
#endif
    };
    for (const shown_case &c : cases)
        EXPECT_EQ(shown(c.outside), c.shown) << c.outside;
}

TEST(SmfrecCliTest, CommandLines)
{
    struct line_case {
        std::vector<std::string> arguments;
        bool good;
    } cases[] = {
        {{"out.mid"}, true},
        {{"-l"}, true},
        {{"-d", "2", "-t", "1.5", "--tempo", "90", "out.mid"}, true},
        {{"--play", "song.mid", "-p", "smfrec", "--merge", "out.mid"}, true},
        {{}, false},                              // no output file
        {{"a.mid", "b.mid"}, false},              // two
        {{"-t", "0", "out.mid"}, false},          // a take of no length
        {{"-t", "-3", "out.mid"}, false},
        {{"--tempo", "2", "out.mid"}, false},     // slower than the file's tempo can hold
        {{"--tempo", "nan", "out.mid"}, false},
        {{"--merge", "out.mid"}, false},          // nothing to merge with
        {{"out.mid", "-d"}, false},               // a value missing
        {{"--wav", "out.mid"}, false},            // not smfrec's
    };
    for (const line_case &c : cases) {
        smfrec_options options;
        std::string error;
        const int result = parse_smfrec_options(c.arguments, &options, &error);
        EXPECT_EQ(result, c.good ? 0 : 2) << (c.arguments.empty() ? std::string("(none)") : c.arguments[0]);
        EXPECT_EQ(error.empty(), c.good) << error;
    }
    smfrec_options options;
    std::string error;
    ASSERT_EQ(parse_smfrec_options({"-d", "midi", "-t", "2.5", "--tempo", "90", "--keep-realtime", "x.mid"}, &options,
                                   &error),
              0);
    EXPECT_EQ(options.source, "midi");
    EXPECT_DOUBLE_EQ(options.seconds, 2.5);
    EXPECT_DOUBLE_EQ(options.tempo, 90);
    EXPECT_TRUE(options.keep_realtime);
    EXPECT_EQ(options.path, "x.mid");
}
