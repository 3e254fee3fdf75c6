// The demo program's flow on the device named by the argument: writes test.mid in the current
// folder, plays the demo melody on device N (default 1, the first system port) and saves it.
#include <cstdio>
#include <cstdlib>

#include "console.h"
#include "demo_song.h"
#include "smf_player.h"
#include "smf_writer.h"

int main(int argc, char **argv)
{
    platform_console_setup();
    unsigned device = argc > 1 ? static_cast<unsigned>(std::strtoul(argv[1], nullptr, 10)) : 1;

    smf_writer *writer = smf_open("test.mid");
    if (!writer) {
        std::printf("メモリが足りないため曲を作成できませんでした\n");
        return 1;
    }
    compose_demo_song(writer);
    smf_play(writer, 0.0, device);
    return smf_close(writer) == 0 ? 0 : 1;
}
