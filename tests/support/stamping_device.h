// A device around the real one that tells a probe what the player does with it: the opening, each
// reset, each short message just before it is handed on. The player and the backend are the
// library's own; the probe plays through play_song with this opener.
#ifndef TESTS_SUPPORT_STAMPING_DEVICE_H
#define TESTS_SUPPORT_STAMPING_DEVICE_H

#include <cstdint>
#include <memory>

#include "devices.h"
#include "play_song.h"

struct stamping_hooks {
    void (*opened)() = nullptr;                    // the real device has opened (or failed to)
    void (*reset)() = nullptr;                     // before each reset is handed on
    void (*short_message)(uint32_t message, uint32_t due_ms) = nullptr;  // before each short message
    const char *wav_path = nullptr;                // device 0 renders here, as with smfplay --wav
    bool wav_real_time = false;                    // in real time rather than at once
};

// play_song's setup on the system's clock, the registry's devices wrapped with hooks.
smf::player_setup stamping_setup(const stamping_hooks *hooks);

#endif
