// Composes a short melody, plays it on a MIDI output device and saves it as a Standard MIDI File.
//   smf_example_cpp [device [file]]     device: a number (0, the built-in synthesizer, by default)
// A second thread could stop playback at any time with smf_playback_stop(&playback).
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "smf_player.h"
#include "smf_writer.h"

namespace {
// The writer is released by smf_close whatever it returns.
struct close_song {
    void operator()(smf_writer *song) const { smf_close(song); }
};
}  // namespace

int main(int argc, char **argv)
{
    unsigned device = argc > 1 ? static_cast<unsigned>(std::strtoul(argv[1], nullptr, 10)) : 0;
    const char *path = argc > 2 ? argv[2] : "example.mid";

    int reason;
    std::unique_ptr<smf_writer, close_song> song(smf_create(path, &reason));
    if (!song) {
        std::fprintf(stderr, "%s: %s\n", path,
                     reason == SMF_CREATE_CANNOT_OPEN ? std::strerror(errno) : "out of memory");
        return 1;
    }
    const struct { uint8_t key; int32_t ticks; } melody[] = {{60, 480}, {62, 480}, {64, 1920}};
    for (const auto &n : melody) smf_note(song.get(), n.key, n.ticks);
    smf_set_time_base(song.get(), 48);  // the same again, counted in 48 ticks a quarter note
    for (const auto &n : melody) smf_note(song.get(), n.key, n.ticks / 10);

    smf_catch_interrupts();
    smf_playback playback;
    smf_playback_init(&playback);
    playback.device_id = device;
    int ending = smf_play_with(song.get(), &playback);
    if (ending == SMF_PLAY_NO_DEVICE)
        std::fprintf(stderr, "device %u could not be opened; the song is saved in %s\n", device, path);

    int closed = smf_close(song.release());
    smf_finish_interrupt();
    return closed == 0 ? 0 : 1;
}
