// The demo: composes a short melody, plays it on the first MIDI output device and saves it as
// test.mid in the current directory.
#include <cstdio>

#include "console.h"
#include "smf_player.h"
#include "smf_writer.h"

int main(int, char **, char **)
{
    platform_console_setup();

    smf_writer *writer = smf_open("test.mid");
    if (!writer) {
        std::printf("メモリが足りないため曲を作成できませんでした\n");
        return 1;
    }

    // C, D, E: a quarter, a quarter and a whole note at 480 ticks per quarter note...
    smf_note(writer, 60, 480);
    smf_note(writer, 62, 480);
    smf_note(writer, 64, 1920);
    // ...and again counted in 48 ticks per quarter note; the tempo written is scaled so that
    // the phrase lasts just as long.
    smf_set_time_base(writer, 48);
    smf_note(writer, 60, 48);
    smf_note(writer, 62, 48);
    smf_note(writer, 64, 192);

    smf_play(writer, 0.0, 0);
    smf_close(writer);
    return 0;
}
