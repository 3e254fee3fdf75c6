// Splitting a long system exclusive message for the ALSA sequencer, and the pace of its pieces.
#include <gtest/gtest.h>

#include <vector>

#include "sysex_pieces.h"

using namespace smf;

namespace {

std::vector<std::pair<size_t, size_t>> pieces(size_t length, size_t most)
{
    std::vector<std::pair<size_t, size_t>> spans;
    for (size_t i = 0; i < piece_count(length, most); ++i) {
        byte_span piece = piece_at(length, most, i);
        spans.emplace_back(piece.offset, piece.count);
    }
    return spans;
}

TEST(SysexPieces, MessagesAreCutIntoConsecutivePieces)
{
    using spans = std::vector<std::pair<size_t, size_t>>;
    struct split_case {
        size_t length;
        spans expected;
    };
    const split_case cases[] = {
        {0, {}},
        {6, {{0, 6}}},  // GM System On: one piece, as it is
        {256, {{0, 256}}},
        {257, {{0, 256}, {256, 1}}},
        {600, {{0, 256}, {256, 256}, {512, 88}}},
    };
    for (const split_case &c : cases)
        EXPECT_EQ(pieces(c.length, alsa_sysex_piece), c.expected) << c.length;

    // Every length: pieces follow each other without gap or overlap, none empty, none too long.
    for (size_t most : {size_t{1}, size_t{7}, alsa_sysex_piece}) {
        for (size_t length = 0; length <= 1100; ++length) {
            size_t next = 0;
            for (const auto &piece : pieces(length, most)) {
                ASSERT_EQ(piece.first, next) << length << " by " << most;
                ASSERT_GE(piece.second, 1u);
                ASSERT_LE(piece.second, most);
                next += piece.second;
            }
            ASSERT_EQ(next, length) << length << " by " << most;
        }
    }
}

TEST(SysexPieces, PiecesBeyondTheHeadStartGoAtTheCablesPace)
{
    EXPECT_EQ(piece_due_us(0), 0u);
    EXPECT_EQ(piece_due_us(alsa_sysex_head_start), 0u);
    EXPECT_EQ(piece_due_us(alsa_sysex_head_start + 256), 256u * 320);
    // 64 KiB: the last piece leaves about as late as the cable would carry it (20.6 s).
    EXPECT_EQ(piece_due_us(65536 - 256), (65536u - 256 - alsa_sysex_head_start) * 320);
}

}  // namespace
