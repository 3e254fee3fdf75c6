// Texts from files on a terminal: control bytes never reach it raw, and a song's texts are read
// in the encoding they were written in.
#include <gtest/gtest.h>

#include "shown_text.h"

namespace {

// What the program writes for é: UTF-8, or on Windows the nearest code page 932 has (e).
#ifdef _WIN32
#define E_ACUTE "e"
#else
#define E_ACUTE "\xC3\xA9"
#endif

struct shown_case {
    const char *name;
    std::string in, out;
};

// Every kind of control a file could carry: C0 (ESC sequences, BEL, CR, BS), DEL, C1 (CSI as
// U+009B); and bytes that are no UTF-8 at all, as a file name may hold them.
const shown_case printable_cases[] = {
    {"plain", "Song 1.mid", "Song 1.mid"},
    {"Japanese", "歌詞.mid", "歌詞.mid"},
    {"colour", "a\x1b[31mred", "a\\x1B[31mred"},
    {"title", "\x1b]0;owned\x07", "\\x1B]0;owned\\x07"},
    {"cursor", "x\r\b\n", "x\\x0D\\x08\\x0A"},
    {"DEL", "a\x7f", "a\\x7F"},
    {"raw C1 byte", "a\x9b" "2J", "a\\x9B2J"},
#ifndef _WIN32  // UTF-8 forms; code page 932 reads these bytes as characters
    {"C1 CSI", "a\xc2\x9b" "2J", "a\\x9B2J"},
    {"cut UTF-8", "\xe6\xad", "\\xE6\\xAD"},
    {"overlong", "\xc0\xaf", "\\xC0\\xAF"},
#endif
};

TEST(ShownText, ControlsAndStrayBytesAreEscaped)
{
    for (const shown_case &c : printable_cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(printable(c.in), c.out);
    }
}

struct guess_case {
    const char *name;
    std::vector<std::string> texts;
    const char *encoding;
    std::string first_shown;
};

// "かえる" in Shift_JIS, "café" in Latin-1 (its é followed by a space is no CP932 character).
const guess_case guesses[] = {
    {"ASCII", {"la", "la"}, "UTF-8", "la"},
    {"UTF-8", {"\xE3\x81\x8B", "\xE3\x81\x88\xE3\x82\x8B"}, "UTF-8", "か"},
    {"Shift_JIS", {"\x82\xa9", "\x82\xa6\x82\xe9"}, "CP932", "か"},
    {"Latin-1", {"caf\xe9 ", "au lait"}, "ISO-8859-1", "caf" E_ACUTE " "},
    {"Shift_JIS with a control", {"\x82\xa9\x1b[2J"}, "CP932", "か\\x1B[2J"},
};

TEST(ShownText, SongTextsAreDecodedAsTheyWereWritten)
{
    for (const guess_case &c : guesses) {
        SCOPED_TRACE(c.name);
        text_decoder decoder;
        decoder.guessed = guess_encoding(c.texts);
        EXPECT_EQ(decoder.guessed, c.encoding);
        EXPECT_EQ(decode_text(decoder, c.texts[0]), c.first_shown);
    }
}

TEST(ShownText, ForcedEncodingWinsAndBadBytesAreMarked)
{
    text_decoder decoder;
    decoder.guessed = "UTF-8";
    decoder.forced = "ISO-8859-1";
    EXPECT_EQ(decode_text(decoder, "\xe9t\xe9"), E_ACUTE "t" E_ACUTE);
#ifndef _WIN32
    decoder.forced = "CP932";
    EXPECT_EQ(decode_text(decoder, "\x82\xa9\x82"), "か\xEF\xBF\xBD");  // a character cut at the end
#endif
    EXPECT_TRUE(encoding_known("CP932"));
    EXPECT_FALSE(encoding_known("NO-SUCH-ENCODING"));
}

}  // namespace
