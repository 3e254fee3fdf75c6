#include "demo_flow.h"

#include <cstdio>

#include "demo_song.h"
#include "smf_player.h"
#include "smf_writer.h"

int run_demo(unsigned device_id)
{
    smf_console_setup();
    smf_catch_interrupts();

    smf_writer *writer = smf_open("test.mid");
    if (!writer) {
        std::printf("メモリが足りないため曲を作成できませんでした\n");
        return 1;
    }
    compose_demo_song(writer);
    smf_play(writer, 0.0, device_id);
    smf_close(writer);
    smf_finish_interrupt();  // after Ctrl+C the song is saved, then the program ends as interrupted
    return 0;
}
