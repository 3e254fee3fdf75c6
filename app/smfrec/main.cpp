// smfrec: records MIDI from an input (or from a port of its own) into a Standard MIDI File,
// alone or while a song plays.
#include <cstdio>
#include <string>
#include <vector>

#include "display.h"
#include "options.h"
#include "recording.h"
#include "smf_player.h"
#include "smf_reader.h"
#include "smf_recorder.h"
#include "program_text.h"
#include "texts.h"

namespace {

// Exit statuses: 1 when something failed, 2 when the command line is wrong; 0 otherwise.
constexpr int exit_failed = 1;
constexpr int exit_usage = 2;

// Flushes what is still buffered, so that a write that failed shows up in the exit status.
bool printed_all()
{
    return std::fflush(stdout) == 0 && !std::ferror(stdout);
}

// Names come from the system, so they pass through shown; an empty list prints the no-inputs text
// instead.
void print_inputs(std::FILE *out, const smf_input_list *list)
{
    const unsigned count = smf_input_count(list);
    if (count == 0)
        std::fprintf(out, "%s", text(TEXT_NO_INPUTS));
    for (unsigned i = 0; i < count; ++i)
        std::fprintf(out, "%3u: %s\n", i, shown(smf_input_name(list, i)).c_str());
}

// The recorder on the input -d names, or on a port of our own; null after saying why.
smf_recorder *open_recorder(const smfrec_options &options)
{
    smf_recording recording;
    smf_recording_init(&recording);
    // Tempo and the realtime choice are set before either open call, since both calls take the
    // recording.
    recording.tempo = options.tempo;
    recording.keep_realtime = options.keep_realtime ? 1 : 0;
    int reason = 0;
    // With no -d, the recorder opens a port of its own named "smfrec"; the reason code picks which
    // failure text is printed.
    if (options.source.empty()) {
        smf_recorder *recorder = smf_recorder_open_port("smfrec", &recording, &reason);
        if (!recorder)
            std::fprintf(stderr, "%s",
                         text(reason == SMF_RECORDER_NO_MEMORY   ? TEXT_NO_MEMORY
                              : reason == SMF_RECORDER_NOT_BUILT ? TEXT_NO_OWN_PORT_HERE
                                                                 : TEXT_NO_OWN_PORT));
        else
            std::printf(text(TEXT_WAITING_ON_PORT), shown(smf_recorder_port_name(recorder)).c_str());
        return recorder;
    }
    smf_input_list *list = smf_inputs();
    unsigned id = 0;
    const int found = smf_input_find(list, options.source.c_str(), &id);
    smf_recorder *recorder = nullptr;
    // Only a single clear match opens a recorder. An ambiguous or unknown -d prints the input list
    // to stderr so that the user can pick one.
    if (found != SMF_FIND_CHOSEN) {
        std::fprintf(stderr, text(found == SMF_FIND_AMBIGUOUS ? TEXT_INPUT_AMBIGUOUS : TEXT_INPUT_UNKNOWN),
                     shown(options.source).c_str());
        std::fprintf(stderr, "%s", text(TEXT_INPUTS_HEADING));
        print_inputs(stderr, list);
    } else {
        recorder = smf_recorder_open(id, &recording, &reason);
        const char *name = smf_input_name(list, id);
        // Shows the name from the list when there is one, else what the user typed; it is copied
        // into which before the list is freed.
        const std::string which = shown(name ? name : options.source);
        if (!recorder)
            std::fprintf(stderr, text(TEXT_INPUT_NOT_OPENED), which.c_str());
        else
            std::printf(text(TEXT_RECORDING_FROM), which.c_str());
    }
    smf_inputs_free(list);
    return recorder;
}

// The device list lives only for the lookup; *id is meaningful only when true is returned.
bool find_output(const std::string &wanted, unsigned *id)
{
    smf_device_list *list = smf_devices();
    const int found = smf_device_find(list, wanted.c_str(), id);
    smf_devices_free(list);
    if (found == SMF_FIND_CHOSEN)
        return true;
    std::fprintf(stderr, text(found == SMF_FIND_AMBIGUOUS ? TEXT_OUTPUT_AMBIGUOUS : TEXT_OUTPUT_UNKNOWN),
                 shown(wanted).c_str());
    return false;
}

// Writes the take; the exit status.
int save(smf_recorder *recorder, const smfrec_options &options)
{
    // With --merge the song's tracks are written together with the take; otherwise only the take
    // is written.
    const int result = options.merge ? smf_recorder_save_merged(recorder, options.song.c_str(), options.path.c_str())
                                     : smf_recorder_save(recorder, options.path.c_str());
    if (result != SMF_RECORDER_OK) {
        // Every failure except no-memory is explained with the recorder's own detail text.
        const std::string why = shown(smf_recorder_detail(recorder));
        if (result == SMF_RECORDER_BAD_SONG)
            std::fprintf(stderr, text(TEXT_SONG_NOT_MERGED), why.c_str());
        else
            std::fprintf(stderr, text(TEXT_SAVE_FAILED), shown(options.path).c_str(),
                         result == SMF_RECORDER_NO_MEMORY ? text(TEXT_NO_MEMORY) : why.c_str());
        return exit_failed;
    }
    smf_recorder_state state;
    smf_recorder_status(recorder, &state);
    std::printf(text(TEXT_SAVED), shown(options.path).c_str(), state.messages, take_time(state.seconds).c_str());
    int status = 0;
    if (state.overflows) {
        // stdout is flushed before each stderr message, so the saved line comes out ahead of the
        // warnings when both streams share a terminal.
        std::fflush(stdout);
        std::fprintf(stderr, text(TEXT_OVERFLOW), state.overflows);
        status = exit_failed;  // messages were lost: the file is not the whole performance
    }
    // Broken SysEx messages are reported, but unlike overflows they leave the status at 0.
    if (state.broken_sysex) {
        std::fflush(stdout);
        std::fprintf(stderr, text(TEXT_BROKEN_SYSEX), state.broken_sysex);
    }
    return status;
}

}  // namespace

int main(int argc, char **argv)
{
    smf_console_setup();
    program_text_setup();
    smfrec_options options;
    std::string error;
    // argv[0] is left out. A bad command line prints the reason and the usage to stderr and exits
    // with 2.
    if (parse_smfrec_options(std::vector<std::string>(argv + 1, argv + argc), &options, &error) != 0) {
        std::fprintf(stderr, "smfrec: %s\n%s", shown(error).c_str(), text(TEXT_USAGE));
        return exit_usage;
    }
    // --help is checked before -l, so it wins when both are given.
    if (options.help) {
        std::printf("%s", text(TEXT_USAGE));
        return printed_all() ? 0 : exit_failed;
    }
    if (options.list) {
        smf_input_list *list = smf_inputs();
        print_inputs(stdout, list);
        smf_inputs_free(list);
        return printed_all() ? 0 : exit_failed;
    }

    // The recorder's own port first: the song may be played into it.
    smf_recorder *recorder = open_recorder(options);
    if (!recorder)
        return exit_failed;
    smf_writer *song = nullptr;
    unsigned output_id = 0;
    if (!options.song.empty()) {
        char message[1024];
        song = smf_song_load(options.song.c_str(), message, sizeof message);
        // A song that loads with a message still plays, and the message is printed as a warning. A
        // failed load, or an output that cannot be found, frees the recorder and exits with 1.
        if (!song || message[0])
            std::fprintf(stderr, "%s\n", shown(message).c_str());
        if (!song || !find_output(options.output_device, &output_id)) {
            smf_close(song);
            smf_recorder_free(recorder);
            return exit_failed;
        }
    }
    if (song)
        std::printf(text(TEXT_PLAYING), shown(options.song).c_str());
    std::fflush(stdout);

    // Interrupts are caught only around the take; loading and saving lie outside that window.
    smf_catch_interrupts();
    const take_end ended = record_take(recorder, options, song, output_id);
    // Ctrl+C is how a take ends: the program goes on to save it and ends as it would otherwise.
    smf_release_interrupts();
    int status = 0;
    // No take means nothing is saved. Every other ending saves, but a source that went away or a
    // lost device makes the status 1 even after a good save.
    if (ended == TAKE_NOT_STARTED) {
        status = exit_failed;
    } else {
        if (ended == TAKE_SOURCE_GONE) {
            std::fflush(stdout);
            std::fprintf(stderr, "%s", text(TEXT_SOURCE_GONE));
        }
        status = save(recorder, options);
        if (ended == TAKE_SOURCE_GONE || ended == TAKE_PLAY_LOST)
            status = exit_failed;
    }
    smf_recorder_free(recorder);
    smf_close(song);
    // A write to stdout that failed overrides any other status with 1.
    return printed_all() ? status : exit_failed;
}
