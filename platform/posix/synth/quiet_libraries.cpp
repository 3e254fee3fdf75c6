// The player owns the console: a failed audio driver or a soundfont warning must not print
// between its lines. A failure to open still shows, as the player's own message.
#include "quiet_libraries.h"

#ifdef SMF_HAVE_ALSA
#include <alsa/asoundlib.h>
#endif
#include <fluidsynth.h>
#include <glib.h>

namespace {

void ignore_fluid_message(int, const char *, void *) {}

#ifdef SMF_HAVE_ALSA
void ignore_alsa_error(const char *, int, const char *, int, const char *, ...) {}
#endif

void ignore_glib_message(const gchar *, GLogLevelFlags, const gchar *, gpointer) {}

}  // namespace

void quiet_audio_libraries()
{
    for (int level = FLUID_PANIC; level < LAST_LOG_LEVEL; ++level)
        fluid_set_log_function(level, ignore_fluid_message, nullptr);
#ifdef SMF_HAVE_ALSA
    snd_lib_error_set_handler(ignore_alsa_error);
#endif
    // libinstpatch, which FluidSynth asks about files its own loader refuses, reports through
    // GLib with no log domain of its own; once per process is enough.
    static const bool glib_quiet = [] {
        auto all = static_cast<GLogLevelFlags>(G_LOG_LEVEL_MASK | G_LOG_FLAG_FATAL | G_LOG_FLAG_RECURSION);
        g_log_set_handler(nullptr, all, ignore_glib_message, nullptr);
        g_log_set_handler("libInstPatch", all, ignore_glib_message, nullptr);
        return true;
    }();
    (void)glib_quiet;
}
