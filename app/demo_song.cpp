#include "demo_song.h"

void compose_demo_song(smf_writer *writer)
{
    smf_note(writer, 60, 480);
    smf_note(writer, 62, 480);
    smf_note(writer, 64, 1920);
    // The writer then writes a tempo of 5000000 so that 48 of the caller's ticks last as long as
    // 480 did before.
    smf_set_time_base(writer, 48);
    smf_note(writer, 60, 48);
    smf_note(writer, 62, 48);
    smf_note(writer, 64, 192);
}
