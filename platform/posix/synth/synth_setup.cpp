// The output and soundfont choices for device 0: process-wide, as a system's audio settings are.
#include "synth_output.h"
#include "synth_setup.h"

#include <new>
#include <string>

namespace {
std::string wav_path;
std::string chosen_soundfont;
// True only while the path given to the at-once call is non-empty; the plain call clears it, so
// whichever call came last decides the mode.
bool at_once = false;
int open_failure = SYNTH_OPENED;

// Stores path into setting, with null taken as empty. Returns 0 on success, or 1 when the copy
// runs out of memory; assign then throws and leaves the old value as it was.
int keep(std::string *setting, const char *path)
{
    try {
        setting->assign(path ? path : "");
    } catch (const std::bad_alloc &) {
        return 1;
    }
    return 0;
}

// An empty setting reads back as null, the "not chosen" value the readers in synth_setup.h expect.
const char *or_null(const std::string &setting)
{
    return setting.empty() ? nullptr : setting.c_str();
}
}  // namespace

int platform_synth_render_to_wav(const char *path)
{
    at_once = false;
    return keep(&wav_path, path);
}

int platform_synth_render_to_wav_at_once(const char *path)
{
    at_once = path && *path;
    return keep(&wav_path, path);
}

int platform_synth_open_failure(void)
{
    return open_failure;
}

bool synth_wav_at_once()
{
    return at_once;
}

void synth_note_open_failure(int why)
{
    open_failure = why;
}

int platform_synth_use_soundfont(const char *path)
{
    return keep(&chosen_soundfont, path);
}

const char *synth_wav_path()
{
    return or_null(wav_path);
}

const char *synth_chosen_soundfont()
{
    return or_null(chosen_soundfont);
}
