/* The writer and the loader without the player: compose a song, load it back, check its events. */
#include <stdio.h>

#include "smf_reader.h"
#include "smf_writer.h"

int main(void)
{
    const char *path = "writer_only.mid";
    smf_writer *song = smf_open(path);
    if (!song)
        return 1;
    smf_note(song, 60, 480);
    smf_note(song, 64, 480);
    if (smf_close(song) != 0)
        return 1;

    char message[256];
    smf_writer *loaded = smf_song_load(path, message, sizeof message);
    if (!loaded) {
        fprintf(stderr, "%s\n", message);
        return 1;
    }
    int notes_on = 0;
    for (const smf_event *event = loaded->head; event; event = event->next)
        notes_on += (event->status & 0xF0) == 0x90;
    smf_close(loaded);
    remove(path);
    return notes_on == 2 && SMF_VERSION >= SMF_MAKE_VERSION(1, 2, 0) ? 0 : 1;
}
