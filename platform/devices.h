// The numbered list of MIDI output devices, made of every output backend built in: each backend
// names its devices and opens them by their place in its own list; the numbering runs through
// the backends in the order they are registered (platform/CMakeLists.txt).
#ifndef PLATFORM_DEVICES_H
#define PLATFORM_DEVICES_H

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "device.h"

namespace smf {

struct clock;

// What a playback asks of the device it opens.
struct open_request {
    unsigned id = 0;
    clock *playback_clock = nullptr;  // the clock due times refer to (never null when opening)
    const int *stop = nullptr;        // the playback's stop request: a send that waits gives up
    // Device 0 only: render into this WAV file as fast as the processor allows, on a clock of the
    // device's own, instead of playing on the speakers.
    const char *wav_path = nullptr;
    bool wav_append = false;        // continue a WAV file of the same format instead of replacing it
    bool wav_real_time = false;     // render in real time instead, stamping messages as they come
    const char *soundfont = nullptr;  // device 0's soundfont; null: the first GM soundfont found
    double wav_limit = 0;             // seconds of sound a WAV rendering stops at; 0: none
    int render_format = 0;            // RENDER_*: the format wav_path is written in
    double gain = -1;                 // device 0's output gain (0 to 10); below 0: its own
};

// The formats a rendering is written in (the player's SMF_RENDER_* have the same values).
enum render_format {
    RENDER_WAV = 0,     // our own writer: RF64 past 4 GiB, pipes and appending
    RENDER_FLAC = 1,    // the others through libsndfile, where the build has it
    RENDER_VORBIS = 2,
    RENDER_OPUS = 3,    // Opus takes 48 kHz only: device 0 renders at that rate for it
};

// Whether this build writes format.
bool render_format_built(int format);

// Why a device did not open (the player's SMF_DEVICE_* reasons have the same values).
enum open_reason {
    OPEN_OK = 0,
    OPEN_NO_SOUNDFONT = 1,       // none found, or the chosen one cannot be loaded
    OPEN_NO_SOUND_OUTPUT = 2,    // no audio output could be started
    OPEN_FILE_NOT_CREATED = 3,   // the WAV file cannot be created or continued
    OPEN_NO_MEMORY = 4,
    OPEN_NOT_BUILT = 5,          // this build has no built-in synthesizer
    OPEN_NO_SUCH_DEVICE = 6,     // no device has this number (now)
    OPEN_FAILED = 7,             // the system refused to open it
};

// The reason, and the system's own words where it gave any (a file's name and its error).
struct open_failure {
    int why = OPEN_OK;
    std::string detail;
};

// Which way a backend's devices carry messages. The numbered list here is made of the output
// backends only; input backends (MIDI input, none built yet) register beside them, to be numbered
// in a list of their own, and a system with both registers a backend for each.
enum device_direction {
    DEVICE_OUTPUT = 0,
    DEVICE_INPUT = 1,
};

// One backend.
struct backend {
    const char *system;  // the system its devices are on, as their names say it
    device_direction direction;
    // Appends the names of its devices, in the order open takes them.
    void (*list)(std::vector<std::string> *names);
    std::unique_ptr<device> (*open)(unsigned index, const open_request &request, open_failure *failure);
};

// Every device's whole name, device 0 first, from one look at the system; empty when memory ran
// out. A device that comes or goes between two looks shifts the numbers after it.
std::vector<std::string> device_names();

// Opens device request.id; null with the failure filled in when it cannot.
std::unique_ptr<device> open_device(const open_request &request, open_failure *failure);

// The backends in registration order, of both directions (for the tests of the registry).
const backend *const *registered_backends(size_t *count);

}  // namespace smf

#endif
