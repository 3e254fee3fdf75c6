/* Composes a short melody, plays it on a MIDI output device and saves it as a Standard MIDI File.
 *   smf_example_c [device [file]]      device: a number (0, the built-in synthesizer, by default)
 * Ctrl+C silences the device; the file is still saved, then the program ends as interrupted. */
#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "smf_player.h"
#include "smf_writer.h"

int main(int argc, char **argv)
{
    unsigned device = argc > 1 ? (unsigned)strtoul(argv[1], NULL, 10) : 0;
    const char *path = argc > 2 ? argv[2] : "example.mid";

    int reason;
    smf_writer *song = smf_create(path, &reason);
    if (!song) {
        fprintf(stderr, "%s: %s\n", path, reason == SMF_CREATE_CANNOT_OPEN ? strerror(errno) : "out of memory");
        return 1;
    }
    /* C, D, E; then the same at a time base of 48 ticks a quarter note, which keeps the tempo. */
    smf_note(song, 60, 480);
    smf_note(song, 62, 480);
    smf_note(song, 64, 1920);
    smf_set_time_base(song, 48);
    smf_note(song, 60, 48);
    smf_note(song, 62, 48);
    smf_note(song, 64, 192);

    smf_catch_interrupts();
    smf_playback playback;
    smf_playback_init(&playback);
    playback.device_id = device;
    int ending = smf_play_with(song, &playback);

    int closed = smf_close(song);
    smf_finish_interrupt(); /* after Ctrl+C: ends the program as interrupted, the file saved */
    if (ending == SMF_PLAY_NO_DEVICE)
        fprintf(stderr, "device %u could not be opened; the song is saved in %s\n", device, path);
    return closed == 0 ? 0 : 1;
}
