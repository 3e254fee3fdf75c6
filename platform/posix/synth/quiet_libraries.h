// Keeps the audio libraries' own messages off the program's console.
#ifndef PLATFORM_POSIX_QUIET_LIBRARIES_H
#define PLATFORM_POSIX_QUIET_LIBRARIES_H

// Silences FluidSynth at every log level and alsa-lib's error printing. Safe to call again.
void quiet_audio_libraries();

#endif
