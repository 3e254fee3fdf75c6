#include "soundfont.h"

#include <unistd.h>


namespace smf {

namespace {

// TimGM6mb first: a full GM set in 6 MB loads in a few tens of milliseconds, where FluidR3_GM
// (148 MB) takes far longer. default-GM.sf2 is an alternatives link to whichever is preferred.
const char *const installed_soundfonts[] = {
    "/usr/share/sounds/sf2/TimGM6mb.sf2",
    "/usr/share/sounds/sf2/default-GM.sf2",
    "/usr/share/sounds/sf2/FluidR3_GM.sf2",
    "/usr/share/soundfonts/default.sf2",
    "/usr/share/soundfonts/FluidR3_GM.sf2",
};

}  // namespace

const char *find_gm_soundfont(const char *chosen)
{
    if (chosen && *chosen)
        return chosen;
    for (const char *path : installed_soundfonts) {
        if (access(path, R_OK) == 0)
            return path;
    }
    return nullptr;
}

}  // namespace smf
