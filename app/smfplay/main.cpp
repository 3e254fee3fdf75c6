// smfplay: plays Standard MIDI Files in order on a MIDI output device, or renders them with the
// built-in synthesizer into a WAV file.
#include <cstdio>
#include <string>
#include <vector>

#include "devices.h"
#include "options.h"
#include "smf_player.h"
#include "smf_reader.h"

namespace {

constexpr int exit_failed = 1;

// Plays the files in order; the exit status (interrupts aside).
int play_files(const smfplay_options &options, unsigned device_id)
{
    int status = 0;
    int rendered_any = 0;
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
        // Songs rendered one after another follow each other in one WAV file.
        playback.wav_path = options.wav.empty() ? nullptr : options.wav.c_str();
        playback.wav_append = rendered_any;
        playback.soundfont = options.soundfont.empty() ? nullptr : options.soundfont.c_str();
        int ended = smf_play_with(song, &playback);
        rendered_any = rendered_any || ended != SMF_PLAY_NO_DEVICE;
        smf_close(song);
        std::fflush(stdout);
        switch (ended) {
        case SMF_PLAY_END_OF_TRACK:
        case SMF_PLAY_STOPPED:
            break;
        case SMF_PLAY_NO_DEVICE:
            explain_open_failure(&playback);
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
    smf_console_setup();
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
        smf_device_list *devices = smf_devices();
        print_devices(devices);
        smf_devices_free(devices);
        return 0;
    }
    unsigned device_id = 0;
    if (!find_device(options.device, &device_id))
        return exit_failed;

    smf_catch_interrupts();
    int status = play_files(options, device_id);
    std::fflush(stdout);
    smf_finish_interrupt();
    return status;
}
