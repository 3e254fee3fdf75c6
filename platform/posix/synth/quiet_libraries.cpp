// The player owns the console: a failed audio driver or a soundfont warning must not print
// between its lines. A failure to open still shows, as the player's own message.
#include "quiet_libraries.h"

#include <alsa/asoundlib.h>
#include <fluidsynth.h>

namespace {

void ignore_fluid_message(int, const char *, void *) {}

void ignore_alsa_error(const char *, int, const char *, int, const char *, ...) {}

}  // namespace

void quiet_audio_libraries()
{
    for (int level = FLUID_PANIC; level < LAST_LOG_LEVEL; ++level)
        fluid_set_log_function(level, ignore_fluid_message, nullptr);
    snd_lib_error_set_handler(ignore_alsa_error);
}
