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

// Renders device 0's sound into a WAV file (44.1 kHz, 16-bit stereo) as fast as the processor
// allows rather than in real time. While device 0 is open this way, the clock and the sleep of
// the program (timeGetTime, Sleep) follow the rendered sound: a sleep renders the time it was
// asked for instead of waiting, so a player's schedule runs without waiting, and each message is
// heard from the frame of the moment it was sent, as in real time. Closing the device renders on
// until the sound has died away (at most a few seconds) and leaves the file complete. The first
// opening after this call creates the file; each later opening continues it, so that songs
// played one after another follow each other in it. A null or empty path returns to the
// speakers. 0 on success, 1 when memory ran out.
int platform_synth_render_to_wav_at_once(const char *path);

// Loads this soundfont instead of the first General MIDI soundfont found on the system; when it
// cannot be loaded, device 0 does not open. A null or empty path returns to the search.
// 0 on success, 1 when memory ran out.
int platform_synth_use_soundfont(const char *path);

// Why the last opening of device 0 failed.
enum {
    SYNTH_OPENED = 0,            // it did not fail
    SYNTH_NO_SOUNDFONT = 1,      // none found, or the chosen one cannot be loaded
    SYNTH_NO_SOUND_OUTPUT = 2,   // no audio output could be started
    SYNTH_FILE_NOT_CREATED = 3,  // the WAV file cannot be created or continued
    SYNTH_NO_MEMORY = 4,
    SYNTH_NOT_BUILT = 5,         // this build has no built-in synthesizer (made without FluidSynth)
};
int platform_synth_open_failure(void);

#endif
