// Keeps the audio libraries' own messages off the program's console while device 0 calls them:
// the player reports a failure to open in its own words. Each hook is put back as the holder
// ends, so that the program's own GLib, FluidSynth and alsa-lib messages print as before.
#ifndef PLATFORM_BACKENDS_FLUIDSYNTH_QUIET_LIBRARIES_H
#define PLATFORM_BACKENDS_FLUIDSYNTH_QUIET_LIBRARIES_H

#include "../port_clients.h"

namespace smf {

struct quiet_synth_libraries {
    quiet_synth_libraries();
    ~quiet_synth_libraries();
    quiet_synth_libraries(const quiet_synth_libraries &) = delete;
    quiet_synth_libraries &operator=(const quiet_synth_libraries &) = delete;

private:
    quiet_alsa alsa;
    unsigned glib_default = 0;   // our handlers for messages without a domain and libinstpatch's
    unsigned glib_instpatch = 0;
};

}  // namespace smf

#endif
