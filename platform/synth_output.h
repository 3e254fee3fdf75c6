// Where device 0, the built-in synthesizer, gets its sound from and sends it. Both settings
// hold for every later opening of device 0; call them before midiOutOpen, from the thread that
// opens the device. They exist on POSIX only (on Windows device 0 is the system's own).
#ifndef PLATFORM_SYNTH_OUTPUT_H
#define PLATFORM_SYNTH_OUTPUT_H

// Sends device 0's sound to a WAV file (44.1 kHz, 16-bit stereo) instead of the speakers, still
// in real time: the file starts when the device opens, each message is heard from the moment it
// was sent, and the file is complete once the device is closed. A later opening overwrites it.
// A null or empty path returns to the speakers. 0 on success, 1 when memory ran out.
int platform_synth_render_to_wav(const char *path);

// Loads this soundfont instead of the first General MIDI soundfont found on the system; when it
// cannot be loaded, device 0 does not open. A null or empty path returns to the search.
// 0 on success, 1 when memory ran out.
int platform_synth_use_soundfont(const char *path);

#endif
