// The choices platform/synth_output.h sets, read when device 0 opens.
#ifndef PLATFORM_POSIX_SYNTH_SETUP_H
#define PLATFORM_POSIX_SYNTH_SETUP_H

// The WAV file to render to, or null for the speakers.
const char *synth_wav_path();

// The soundfont the user chose, or null to search the system's.
const char *synth_chosen_soundfont();

#endif
