// Finding the General MIDI soundfont device 0 plays with.
#ifndef PLATFORM_BACKENDS_FLUIDSYNTH_SOUNDFONT_H
#define PLATFORM_BACKENDS_FLUIDSYNTH_SOUNDFONT_H

namespace smf {

// chosen when it is given, else the first General MIDI soundfont installed in a usual place;
// null when there is none. Only the path is checked here: whether the file really loads is known
// when the synthesizer loads it.
const char *find_gm_soundfont(const char *chosen);

}  // namespace smf

#endif
