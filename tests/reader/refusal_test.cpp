// Malformed files: each is refused with its name, the offset of the problem and what it is.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "smf_reader.h"
#include "song_bytes.h"

namespace {

struct refusal_case {
    bytes file;
    const char *expected;  // the message after "bad.mid: "
};

const bytes valid_header = header(0, 1, 480);  // 14 bytes: a track's first event byte is at 22
const char *const cut_inside_an_event =
    "18 バイト目: トラックの長さがファイルの終わりを越えていて、ファイルはイベントの途中で終わっています";

std::vector<refusal_case> refusal_cases()
{
    bytes riff_head = join({hex_bytes("52 49 46 46 20 00 00 00")});
    return {
        {{}, "0 バイト目: MIDI ファイルではありません（中身が空です）"},
        {hex_bytes("4D 54 68"), "3 バイト目: ヘッダーが途中で終わっています"},
        {bytes{'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd'},
         "0 バイト目: MIDI ファイルではありません（MThd で始まっていません）"},
        {hex_bytes("4D 54 68 64 00 00 00 06 00 00 00"), "11 バイト目: ヘッダーが途中で終わっています"},
        {hex_bytes("4D 54 68 64 00 00 00 08 00 00 00 01 01 E0"), "14 バイト目: ヘッダーが途中で終わっています"},
        {chunk("MThd", hex_bytes("00 00 00 01")), "4 バイト目: ヘッダーの長さが 6 バイトに足りません"},
        {join({header(3, 1, 480), track("00 FF 2F 00")}), "8 バイト目: 形式 3 には対応していません（0、1、2 のみ）"},
        {join({header(1, 0, 480), track("00 FF 2F 00")}), "10 バイト目: トラックがありません（ヘッダーのトラック数が 0 です）"},
        {join({header(0, 1, 0), track("00 FF 2F 00")}), "12 バイト目: 分解能（4 分音符あたりのティック数）が 0 です"},
        {join({header(0, 1, smpte(23, 40)), track("00 FF 2F 00")}), "12 バイト目: SMPTE の毎秒 23 フレームには対応していません"},
        {join({header(0, 1, smpte(25, 0)), track("00 FF 2F 00")}), "13 バイト目: SMPTE の 1 フレームあたりのティック数が 0 です"},
        {valid_header, "14 バイト目: トラックがありません"},
        {join({valid_header, chunk("XFIH", hex_bytes("00"))}), "23 バイト目: トラックがありません"},
        // A track whose length runs past the file's end, the file ending inside an event.
        {join({valid_header, hex_bytes("4D 54 72 6B 00 00 00 09 00 FF 2F")}), cut_inside_an_event},
        {join({valid_header, cut_track("00 90 3C 40 60 80 3C", 1)}), cut_inside_an_event},
        {join({valid_header, cut_track("00 90 3C 40 60", 4)}), cut_inside_an_event},
        {join({valid_header, cut_track("00 FF 01 05 41 42", 3)}), cut_inside_an_event},
        {join({valid_header, cut_track("00 F0 05 7E 7F", 3)}), cut_inside_an_event},
        {join({header(1, 2, 480), track("00 FF 2F 00"), cut_track("00 90 3C 40 00 FF", 2)}),
         "30 バイト目: トラックの長さがファイルの終わりを越えていて、ファイルはイベントの途中で終わっています"},
        {join({valid_header, track("00 90 3C")}), "25 バイト目: トラックが途中で終わっています"},
        {join({valid_header, track("00 90 3C 40 83")}), "27 バイト目: トラックが途中で終わっています"},
        {join({valid_header, track("00 90 3C 40 00")}), "27 バイト目: トラックが途中で終わっています"},
        {join({valid_header, track("00 FF")}), "24 バイト目: トラックが途中で終わっています"},
        {join({valid_header, track("81 81 81 81 00 90 3C 40")}), "22 バイト目: 可変長の数値が 4 バイトを超えています"},
        {join({valid_header, track("00 F0 81 81 81 81 00 F7")}), "24 バイト目: 可変長の数値が 4 バイトを超えています"},
        {join({valid_header, track("00 3C 40 00 FF 2F 00")}), "23 バイト目: ランニングステータスの前にステータスがありません"},
        {join({valid_header, track("00 FF 01 10 41 42 00 FF 2F 00")}),
         "23 バイト目: メタイベントの長さがトラックの終わりを越えています"},
        {join({valid_header, track("00 F0 20 7E 7F F7")}),
         "23 バイト目: システムエクスクルーシブの長さがトラックの終わりを越えています"},
        {join({valid_header, track("00 F7 05 01")}),
         "23 バイト目: システムエクスクルーシブの長さがトラックの終わりを越えています"},
        {join({valid_header, track("00 F4 00 FF 2F 00")}), "23 バイト目: トラックに置けないステータス 0xF4 があります"},
        {join({valid_header, track("00 90 3C 40 00 F8 00 FF 2F 00")}), "27 バイト目: トラックに置けないステータス 0xF8 があります"},
        {join({valid_header, track("00 90 3C 90 40")}), "25 バイト目: データバイトの位置にステータスバイト 0x90 があります"},
        {join({valid_header, track("00 FF 51 02 07 A1 00 FF 2F 00")}), "23 バイト目: テンポ設定の長さが 3 バイトに足りません"},
        // The second track of a format 1 file: the offset is the file's, not the track's.
        {join({header(1, 2, 480), track("00 90 3C 40 00 FF 2F 00"), track("00 C0")}),
         "40 バイト目: トラックが途中で終わっています"},
        {join({riff_head, hex_bytes("57 41 56 45")}), "8 バイト目: RIFF ファイルですが MIDI（RMID）ではありません"},
        {join({riff_head, hex_bytes("52 4D 49 44 4C 49 53 54 02 00 00 00 61 62")}),
         "22 バイト目: RIFF の中に MIDI データ（data チャンク）がありません"},
        {hex_bytes("52 49 46 46 04"), "5 バイト目: RIFF ヘッダーが途中で終わっています"},
        // Found by the fuzzer: a RIFF length of 0 and a chunk length past the end.
        {hex_bytes("52 49 46 46 00 00 00 00 52 4D 49 44 44 49 FF FF 61 C1 64 C1 00"),
         "12 バイト目: RIFF の中に MIDI データ（data チャンク）がありません"},
        {hex_bytes("52 49 46 46 0D 00 00 00 52 4D 49 44 61 62 63 64 01 00 00 00 78"),
         "21 バイト目: RIFF の中に MIDI データ（data チャンク）がありません"},
    };
}

TEST(LoaderRefusals, EachBadFileIsRefusedWithWhereAndWhat)
{
    for (const refusal_case &c : refusal_cases()) {
        char message[512] = "untouched";
        smf_writer *list = smf_song_load_bytes(c.file.data(), c.file.size(), "bad.mid", message, sizeof message);
        EXPECT_EQ(list, nullptr) << c.expected;
        EXPECT_EQ(std::string(message), std::string("bad.mid: ") + c.expected);
        smf_close(list);
    }
}

// From a file, the loader reads only as far as the chunks go: each refusal must be the same.
TEST(LoaderRefusals, EachBadFileIsRefusedTheSameFromDisk)
{
    for (const refusal_case &c : refusal_cases()) {
        std::string path = temp_file_of(c.file, "bad.mid");
        char message[512] = "untouched";
        smf_writer *list = smf_song_load(path.c_str(), message, sizeof message);
        EXPECT_EQ(list, nullptr) << c.expected;
        EXPECT_EQ(std::string(message), path + ": " + c.expected);
        smf_close(list);
        std::remove(path.c_str());
    }
}

TEST(LoaderRefusals, MessagesAreCutToTheBufferAndTheBufferMayBeAbsent)
{
    bytes file = join({valid_header, track("00 3C 40")});
    char small[12];
    EXPECT_EQ(smf_song_load_bytes(file.data(), file.size(), "bad.mid", small, sizeof small), nullptr);
    EXPECT_EQ(std::string(small), "bad.mid: 23");
    EXPECT_EQ(smf_song_load_bytes(file.data(), file.size(), "bad.mid", nullptr, 0), nullptr);
    EXPECT_EQ(smf_song_load_bytes(nullptr, 0, nullptr, small, sizeof small), nullptr);
}

// Whole characters only: UTF-8, on Windows code page 932 (a lead byte and a trail byte).
bool is_whole_text(const std::string &text)
{
#ifdef _WIN32
    for (size_t i = 0; i < text.size(); ++i) {
        unsigned char lead = static_cast<unsigned char>(text[i]);
        if ((lead >= 0x81 && lead <= 0x9F) || (lead >= 0xE0 && lead <= 0xFC)) {
            if (i + 1 >= text.size()) return false;
            unsigned char trail = static_cast<unsigned char>(text[++i]);
            if (trail < 0x40 || trail == 0x7F || trail > 0xFC) return false;
        }
    }
    return true;
#else
    for (size_t i = 0; i < text.size();) {
        unsigned char lead = static_cast<unsigned char>(text[i]);
        size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 0;
        if (length == 0 || i + length > text.size()) return false;
        for (size_t k = 1; k < length; ++k)
            if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return false;
        i += length;
    }
    return true;
#endif
}

std::string repeated(const std::string &part, int count)
{
    std::string out;
    for (int i = 0; i < count; ++i) out += part;
    return out;
}

// The message for name in a buffer of size bytes: whole when it fits; else the name's start and
// end around "...", the problem always whole; cut at the end when not even the problem fits.
// Always valid UTF-8 and within the buffer.
void expect_shortened_name(const std::string &message, const std::string &name, size_t size,
                           const std::string &problem)
{
    SCOPED_TRACE(std::to_string(name.size()) + "-byte name, " + std::to_string(size) + "-byte buffer");
    EXPECT_LT(message.size(), size);
    EXPECT_TRUE(is_whole_text(message)) << message;
    std::string whole = name + ": " + problem;
    if (whole.size() < size) {
        EXPECT_EQ(message, whole);
        return;
    }
    if (problem.size() + 2 + 3 >= size) {  // not even the problem fits: cut at the end
        EXPECT_EQ(whole.compare(0, message.size(), message), 0) << message;
        EXPECT_GE(message.size() + 1 + 2, size);
        return;
    }
    ASSERT_GE(message.size(), problem.size() + 2);
    EXPECT_EQ(message.substr(message.size() - problem.size() - 2), ": " + problem);
    std::string shown = message.substr(0, message.size() - problem.size() - 2);
    size_t dots = shown.find("...");
    ASSERT_NE(dots, std::string::npos) << message;
    std::string head = shown.substr(0, dots), tail = shown.substr(dots + 3);
    EXPECT_EQ(name.compare(0, head.size(), head), 0) << message;
    EXPECT_GE(tail.size(), 10u) << "the file's own name is kept";
    EXPECT_EQ(name.compare(name.size() - tail.size(), tail.size(), tail), 0) << message;
    // No more of the name left out than needed: the terminator, and at each cut at most the two
    // bytes of a three-byte character that did not fit whole.
    EXPECT_GE(message.size() + 1 + 2 + 2, size);
}

TEST(LoaderRefusals, ALongNameGivesWayInItsMiddleToWhereAndWhat)
{
    bytes file = join({valid_header, track("00 3C 40")});
    const std::string problem = "23 バイト目: ランニングステータスの前にステータスがありません";
    const std::string ascii = "/music/" + repeated(std::string(99, 'a') + "/", 6) + "last song.mid";
    const std::string japanese = "/音楽/" + repeated("曲", 200) + "/最後の曲.mid";
    // Names that just fit, that miss by a byte, and buffers that end at every place in a
    // three-byte character, of the name or, in a buffer too small for it, of the problem.
    const size_t fitting = 512 - 1 - 2 - problem.size();
    const struct {
        std::string name;
        size_t size;
    } cases[] = {
        {ascii, 512}, {ascii.substr(0, fitting), 512}, {ascii.substr(0, fitting + 1), 512},
        {japanese, 512}, {japanese, 511}, {japanese, 510}, {japanese, 200},
        {"bad.mid", 40}, {"bad.mid", 41}, {"bad.mid", 42},
    };
    for (const auto &c : cases) {
        char message[512];
        EXPECT_EQ(smf_song_load_bytes(file.data(), file.size(), c.name.c_str(), message, c.size), nullptr);
        expect_shortened_name(message, c.name, c.size, problem);
    }
#ifndef _WIN32  // where a path this long may have another reason than a missing file
    // A problem without an offset, from a path: the system's reason is part of the problem.
    std::string missing = "/nonexistent/" + repeated(std::string(99, 'b') + "/", 6) + "song.mid";
    char message[512];
    EXPECT_EQ(smf_song_load(missing.c_str(), message, sizeof message), nullptr);
    expect_shortened_name(message, missing, sizeof message,
                          std::string("ファイルを開けません（") + std::strerror(ENOENT) + "）");
#endif
}

}  // namespace
