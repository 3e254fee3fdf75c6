// smfplay: plays Standard MIDI Files in order on a MIDI output device, or renders them with the
// built-in synthesizer into a WAV file.
#include <cstdio>
#include <string>
#include <vector>

#include "console.h"
#include "devices.h"
#include "options.h"
#include "smf_player.h"
#include "smf_reader.h"
#ifndef _WIN32
#include "synth_output.h"
#endif

namespace {

constexpr int exit_failed = 1;

// Device 0's settings from the command line. False when this system has none to set.
bool set_up_synth(const smfplay_options &options)
{
    if (options.wav.empty() && options.soundfont.empty())
        return true;
#ifdef _WIN32
    std::fprintf(stderr, "--wav と --soundfont はこのシステムでは使えません (デバイス0はシステムのものです)。\n");
    return false;
#else
    if (!options.wav.empty() && platform_synth_render_to_wav_at_once(options.wav.c_str()) != 0)
        return false;
    return options.soundfont.empty() || platform_synth_use_soundfont(options.soundfont.c_str()) == 0;
#endif
}

// Plays the files in order; the exit status (interrupts aside).
int play_files(const smfplay_options &options, unsigned device_id)
{
    int status = 0;
    for (size_t i = 0; i < options.files.size() && !smf_interrupted(); ++i) {
        const std::string &path = options.files[i];
        char message[1024];
        smf_writer *song = smf_song_load(path.c_str(), message, sizeof message);
        if (!song || message[0]) {  // refused, or loaded with a warning
            std::fflush(stdout);
            std::fprintf(stderr, "%s\n", message);
        }
        if (!song) {
            status = exit_failed;
            continue;
        }
        std::printf("%s\n", path.c_str());
        smf_playback playback;
        smf_playback_init(&playback);
        playback.device_id = device_id;
        playback.start = i == 0 ? options.start : 0.0;
        int ended = smf_play_with(song, &playback);
        smf_close(song);
        std::fflush(stdout);
        switch (ended) {
        case SMF_PLAY_END_OF_TRACK:
        case SMF_PLAY_STOPPED:
            break;
        case SMF_PLAY_NO_DEVICE:
            explain_open_failure(device_id);
            return exit_failed;  // the files after it would find no device either
        case SMF_PLAY_DEVICE_LOST:
            return exit_failed;
        default:  // a system exclusive message failed: the player said so; the next file may play
            status = exit_failed;
            break;
        }
    }
    return status;
}

}  // namespace

int main(int argc, char **argv)
{
    platform_console_setup();
    smfplay_options options;
    std::string error;
    if (parse_options(std::vector<std::string>(argv + 1, argv + argc), &options, &error) != OPTIONS_OK) {
        std::fprintf(stderr, "smfplay: %s\n%s", error.c_str(), usage_text());
        return OPTIONS_BAD;
    }
    if (options.help) {
        std::printf("%s", usage_text());
        return 0;
    }
    if (options.list) {
        print_devices(device_names());
        return 0;
    }
    if (!set_up_synth(options))
        return exit_failed;
    unsigned device_id = 0;
    if (!find_device(options.device, &device_id))
        return exit_failed;

    smf_catch_interrupts();
    int status = play_files(options, device_id);
    std::fflush(stdout);
    smf_finish_interrupt();
    return status;
}
