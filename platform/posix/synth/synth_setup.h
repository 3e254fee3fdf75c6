// The choices platform/synth_output.h sets, read when device 0 opens.
#ifndef PLATFORM_POSIX_SYNTH_SETUP_H
#define PLATFORM_POSIX_SYNTH_SETUP_H

// The WAV file to render to, or null for the speakers.
const char *synth_wav_path();

// True when the WAV file is rendered at once (platform_synth_render_to_wav_at_once).
bool synth_wav_at_once();

// Notes why device 0 did not open (SYNTH_* of platform/synth_output.h).
void synth_note_open_failure(int why);

// The soundfont the user chose, or null to search the system's.
const char *synth_chosen_soundfont();

#endif
