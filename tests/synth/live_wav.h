// Device 0 rendering into a WAV file in real time, each message heard from the moment it was
// sent, as the speakers would play it: what the tests listen to.
#ifndef TESTS_SYNTH_LIVE_WAV_H
#define TESTS_SYNTH_LIVE_WAV_H

#include <memory>

#include "device.h"
#include "devices.h"
#include "smf_player.h"

// Opens device 0 into wav; null with *failure set when it does not open.
std::unique_ptr<smf::device> open_live_wav(const char *wav, smf::open_failure *failure,
                                           const char *soundfont = nullptr);

// Plays writer from its start on device 0 into wav, on the system's clock, as smf_play does.
int play_live_wav(const smf_writer *writer, const char *wav);

#endif
