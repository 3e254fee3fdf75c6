#include "quiet_libraries.h"

#include <mutex>

#include <fluidsynth.h>
#include <glib.h>

namespace smf {

namespace {

void ignore_fluid_message(int, const char *, void *) {}
void ignore_glib_message(const gchar *, GLogLevelFlags, const gchar *, gpointer) {}

// FluidSynth's log functions are swapped by the first holder and put back by the last.
std::mutex fluid_lock;
int fluid_holders = 0;
fluid_log_function_t saved_fluid[LAST_LOG_LEVEL] = {};

}  // namespace

quiet_synth_libraries::quiet_synth_libraries()
{
    {
        std::lock_guard<std::mutex> hold(fluid_lock);
        if (fluid_holders++ == 0) {
            for (int level = FLUID_PANIC; level < LAST_LOG_LEVEL; ++level)
                saved_fluid[level] = fluid_set_log_function(level, ignore_fluid_message, nullptr);
        }
    }
    // libinstpatch, which FluidSynth asks about files its own loader refuses, reports through
    // GLib with no log domain of its own. GLib's handlers are a list: ours come off by their ids.
    auto all = static_cast<GLogLevelFlags>(G_LOG_LEVEL_MASK | G_LOG_FLAG_FATAL | G_LOG_FLAG_RECURSION);
    glib_default = g_log_set_handler(nullptr, all, ignore_glib_message, nullptr);
    glib_instpatch = g_log_set_handler("libInstPatch", all, ignore_glib_message, nullptr);
}

quiet_synth_libraries::~quiet_synth_libraries()
{
    g_log_remove_handler("libInstPatch", glib_instpatch);
    g_log_remove_handler(nullptr, glib_default);
    std::lock_guard<std::mutex> hold(fluid_lock);
    if (--fluid_holders == 0) {
        // A null function puts FluidSynth's own default back.
        for (int level = FLUID_PANIC; level < LAST_LOG_LEVEL; ++level)
            fluid_set_log_function(level, saved_fluid[level], nullptr);
    }
}

}  // namespace smf
