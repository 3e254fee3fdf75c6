// How long a WAV rendering of a song lasts, counted before it starts: the tempo scale and every
// pass of a loop count (a 30 s song looped 3 times is 90 s of sound).
#include <gtest/gtest.h>

#include "../reader/song_bytes.h"
#include "smf_reader.h"
#include "song_sound.h"

namespace {

// A 30 s song at 120 quarters a minute (480 ticks a quarter: 28,800 ticks), with marks where
// asked: a note at the start and the end of track at 30 s.
bytes song_of(const char *events)
{
    return join({header(0, 1, 480), track(events)});
}

struct sound_case {
    const char *name;
    bytes song;
    double tempo;
    int loops;
    double seconds;
};

// 28,800 ticks = 81 E1 00 as a variable-length quantity; 9,600 = CB 00 (10 s); 4,800 = A5 40 (5 s).
const sound_case cases[] = {
    {"once", song_of("00 90 3C 40 81 E1 00 80 3C 00 00 FF 2F 00"), 1.0, 1, 30},
    {"three times", song_of("00 90 3C 40 81 E1 00 80 3C 00 00 FF 2F 00"), 1.0, 3, 90},
    {"at half speed", song_of("00 90 3C 40 81 E1 00 80 3C 00 00 FF 2F 00"), 0.5, 1, 60},
    {"twice as fast, three times", song_of("00 90 3C 40 81 E1 00 80 3C 00 00 FF 2F 00"), 2.0, 3, 45},
    // Markers at 10 s and 15 s: 10 + 5 x 3 + 15.
    {"a marked loop", song_of("00 90 3C 40 CB 00 FF 06 09 6C 6F 6F 70 53 74 61 72 74 A5 40 FF 06 07 4C 4F 4F 50 45 4E 44"
                              " F0 40 80 3C 00 00 FF 2F 00"), 1.0, 3, 40},
    // Controller 111 on channel 10 at 10 s, no end mark: the rest of the song repeats.
    {"controller 111", song_of("00 90 3C 40 CB 00 B9 6F 00 81 96 00 80 3C 00 00 FF 2F 00"), 1.0, 2, 50},
    // Both marks at 10 s: the empty loop is refused and the song plays once.
    {"an empty loop", song_of("00 90 3C 40 CB 00 FF 06 09 6C 6F 6F 70 53 74 61 72 74 00 FF 06 07 4C 4F 4F 50 45 4E 44"
                              " 81 96 00 80 3C 00 00 FF 2F 00"), 1.0, 3, 30},
};

TEST(SongSound, RenderedSecondsCountTempoAndLoops)
{
    for (const sound_case &c : cases) {
        SCOPED_TRACE(c.name);
        char message[256] = "";
        smf_writer *song = smf_song_load_bytes(c.song.data(), c.song.size(), c.name, message, sizeof message);
        ASSERT_NE(song, nullptr) << message;
        EXPECT_NEAR(rendered_seconds(song, c.tempo, c.loops), c.seconds, 0.01);
        smf_close(song);
    }
}

}  // namespace
