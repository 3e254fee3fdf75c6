// Finding the General MIDI soundfont device 0 plays with.
#ifndef PLATFORM_POSIX_SOUNDFONT_H
#define PLATFORM_POSIX_SOUNDFONT_H

// The soundfont chosen with platform_synth_use_soundfont, else the first General MIDI soundfont
// installed in a usual place; null when there is none. Only the path is checked here: whether
// the file really loads is known when the synthesizer loads it.
const char *find_gm_soundfont();

#endif
