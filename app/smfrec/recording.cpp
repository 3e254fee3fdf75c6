/*
 * Runs one take. It starts the recorder, then optionally a song on an output, with a progress
 * callback that marks the take's start. It then polls every 50 ms until Ctrl+C, the -t length, the
 * source going away or the song ending, rewriting the status line on a terminal. The recorder is
 * stopped before the player, and a last status line shows the final count.
 */
#include "recording.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "display.h"
#include "texts.h"

namespace {

// The song's first report of its position is its start: tick 0 of the take.
struct song_start {
    smf_recorder *recorder;
    // exchange lets through only the first progress call, whichever thread it arrives on, so
    // mark_start runs once.
    std::atomic<bool> marked{false};
};

void on_progress(void *context, double)
{
    song_start &start = *static_cast<song_start *>(context);
    if (!start.marked.exchange(true))
        smf_recorder_mark_start(start.recorder);
}

void show_status(smf_recorder *recorder, bool terminal)
{
    if (!terminal)
        return;
    smf_recorder_state state;
    smf_recorder_status(recorder, &state);
    // \r goes back to the start of the line, and \033[K clears what is left of a longer earlier
    // line.
    std::printf("\r");
    std::printf(text(TEXT_STATUS_LINE), take_time(state.seconds).c_str(), state.messages,
                note_name(state.last_note, state.last_channel).c_str());
    std::printf("\033[K");
    std::fflush(stdout);
}

}  // namespace

take_end record_take(smf_recorder *recorder, const smfrec_options &options, const smf_writer *song,
                     unsigned output_id)
{
    const bool terminal = output_is_terminal();
    song_start start{recorder};
    smf_playback playback;
    smf_playback_init(&playback);
    smf_player *player = nullptr;

    // The recorder starts first; if the player then fails to start, the recorder is stopped again
    // and there is no take.
    if (smf_recorder_start(recorder) != SMF_RECORDER_OK)
        return TAKE_NOT_STARTED;
    if (song) {
        playback.device_id = output_id;
        playback.quiet = 1;
        playback.progress = on_progress;
        playback.progress_context = &start;
        player = smf_player_start(song, &playback);
        if (!player) {
            smf_recorder_stop(recorder);
            return TAKE_NOT_STARTED;
        }
    }

    const auto began = std::chrono::steady_clock::now();
    take_end ended = TAKE_ENDED;
    for (;;) {
        smf_recorder_state state;
        smf_recorder_status(recorder, &state);
        if (smf_interrupted())
            break;
        if (state.source_gone) {
            ended = TAKE_SOURCE_GONE;
            break;
        }
        // The -t length is measured on a steady clock, from after the song was started.
        if (options.seconds > 0 &&
            std::chrono::steady_clock::now() - began >= std::chrono::duration<double>(options.seconds))
            break;
        int how = 0;
        // Any ending of the song ends the take; only a missing or lost device counts as a failure.
        if (player && smf_player_ended(player, &how)) {
            if (how == SMF_PLAY_NO_DEVICE || how == SMF_PLAY_DEVICE_LOST) {
                std::fflush(stdout);
                std::fprintf(stderr, text(TEXT_PLAY_FAILED), shown(options.output_device).c_str());
                if (playback.device_detail[0])
                    std::fprintf(stderr, "(%s)\n", shown(playback.device_detail).c_str());
                // Nothing was played along: there is no take. A device lost midway leaves one.
                ended = how == SMF_PLAY_NO_DEVICE ? TAKE_NOT_STARTED : TAKE_PLAY_LOST;
            }
            break;
        }
        show_status(recorder, terminal);
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    smf_recorder_stop(recorder);
    if (player) {
        smf_player_stop(player);
        smf_player_free(player);
    }
    // A last status line after stopping shows the final counts, and the newline leaves it in
    // place.
    show_status(recorder, terminal);
    if (terminal)
        std::printf("\n");
    return ended;
}
