// One song played as smfplay shows it: on a terminal the position line (position / length, the
// tempo when it is not 1, a pause) rewritten in place and the lyrics as they are sung; with keys
// read from the terminal, the playback paused, moved, sped up, skipped or ended by them.
#ifndef APP_SMFPLAY_PLAYING_H
#define APP_SMFPLAY_PLAYING_H

#include "options.h"
#include "smf_player.h"
#include "smf_writer.h"

// What the keys asked for once the song stopped.
enum song_choice {
    CHOICE_GO_ON,  // the song ended, or an interrupt stopped it: as without keys
    CHOICE_NEXT,   // n: on to the next file
    CHOICE_QUIT,   // q: no more files, exit status 0
};

// Plays song as smf_play_with does (request filled in for it), with the options' tempo, loops
// and lyrics, on a thread of its own while this one takes the keys and Ctrl+Z (keys_begin must
// have been called). Returns how it ended (SMF_PLAY_*).
// practice: the transpose, channels and section it starts with (smf_player_start_with); the keys
// change them while it plays.
int play_on_screen(const smf_writer *song, smf_playback *request, const smfplay_options &options,
                   const smf_practice &practice, song_choice *choice);

#endif
