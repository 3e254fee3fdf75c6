// smfplay: plays Standard MIDI Files in order on a MIDI output device, or renders them with the
// built-in synthesizer into a WAV file.
#include <cstdio>
#include <new>
#include <string>
#include <vector>

#include <sys/stat.h>
#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#else
#include <unistd.h>
#endif

#include "devices.h"
#include "keys.h"
#include "options.h"
#include "playing.h"
#include "clock_text.h"
#include "program_text.h"
#include "shown_text.h"
#include "song_sound.h"
#include "smf_player.h"
#include "smf_reader.h"

namespace {

constexpr int exit_failed = 1;

// The file the sound is written into (--wav or --render), or "".
const std::string &output_of(const smfplay_options &options)
{
    return options.wav.empty() ? options.render : options.wav;
}

// True when the WAV file would be written over one of the files to play (the same file, whatever
// its name): the user's song would be lost.
bool output_is_an_input(const smfplay_options &options)
{
    struct stat output;
    const std::string &written = output_of(options);
    if (written.empty() || stat(written.c_str(), &output) != 0)
        return false;
    for (const std::string &path : options.files) {
        struct stat input;
        if (stat(path.c_str(), &input) == 0 && input.st_dev == output.st_dev && input.st_ino == output.st_ino) {
            std::fprintf(stderr, _("smfplay: %s の出力先 %s は再生するファイル %s と同じファイルです。"
                                 "上書きしないため終了します。\n"),
                         options.wav.empty() ? "--render" : "--wav", printable(written).c_str(),
                         printable(path).c_str());
            return true;
        }
    }
    return false;
}

// True when the WAV file would be written over the soundfont (the same file through any name or
// link): the soundfont would be lost, and the rendering read from what it writes.
bool output_is_the_soundfont(const smfplay_options &options)
{
    struct stat output, soundfont;
    const std::string &written = output_of(options);
    if (written.empty() || options.soundfont.empty() || stat(written.c_str(), &output) != 0 ||
        stat(options.soundfont.c_str(), &soundfont) != 0 || output.st_dev != soundfont.st_dev ||
        output.st_ino != soundfont.st_ino)
        return false;
    std::fprintf(stderr, _("smfplay: %s の出力先 %s はサウンドフォント %s と同じファイルです。"
                         "上書きしないため終了します。\n"),
                 options.wav.empty() ? "--render" : "--wav", printable(written).c_str(),
                 printable(options.soundfont).c_str());
    return true;
}

// A soundfont that is no plain file (a FIFO, a device) would keep the synthesizer waiting for
// bytes that may never come: refused at once.
bool soundfont_is_a_file(const smfplay_options &options)
{
    struct stat soundfont;
    if (options.soundfont.empty() || stat(options.soundfont.c_str(), &soundfont) != 0 || S_ISREG(soundfont.st_mode))
        return true;
    std::fprintf(stderr, _("サウンドフォントを読み込めません: %s: 通常のファイルではありません\n"),
                 printable(options.soundfont).c_str());
    return false;
}

// --wav - (or the path of standard output): the sound goes where standard output went, written as
// a stream (its header first, with the largest sizes), and the program's texts go to standard
// error instead, so that nothing else gets into the sound. A terminal gets no sound as bytes:
// refused. False when refused.
bool wav_onto_standard_output(smfplay_options *options)
{
#ifdef _WIN32
    (void)options;
    return true;
#else
    struct stat output, wanted;
    bool onto = options->wav == "-" ||
                (!options->wav.empty() && fstat(STDOUT_FILENO, &output) == 0 && stat(options->wav.c_str(), &wanted) == 0 &&
                 output.st_dev == wanted.st_dev && output.st_ino == wanted.st_ino);
    if (!onto)
        return true;
    if (isatty(STDOUT_FILENO)) {
        std::fprintf(stderr, _("smfplay: --wav の出力先が端末です。WAVファイルか、パイプに書き出してください\n"));
        return false;
    }
    int sound = dup(STDOUT_FILENO);
    if (sound < 0 || dup2(STDERR_FILENO, STDOUT_FILENO) < 0) {
        std::perror("smfplay");
        return false;
    }
    options->wav = "/dev/fd/" + std::to_string(sound);
    return true;
#endif
}

// The system's words on a device that failed during playback, when it said more: for device 0
// rendering into a WAV file, what stopped the file.
void explain_device_failure(const smf_playback *playback)
{
    if (!playback->device_detail[0])
        return;
    if (playback->wav_path)
        std::fprintf(stderr, _("WAVファイルの書き出しが止まりました: %s\n"), printable(playback->device_detail).c_str());
    else
        std::fprintf(stderr, "(%s)\n", printable(playback->device_detail).c_str());
}

// The song in standard input, read whole (binary on Windows); null with message set when it
// cannot be read or is no song.
smf_writer *load_standard_input(char *message, size_t size)
{
#ifdef _WIN32
    _setmode(_fileno(stdin), _O_BINARY);
#endif
    std::vector<uint8_t> bytes;
    try {
        uint8_t piece[65536];
        for (size_t n; (n = std::fread(piece, 1, sizeof piece, stdin)) > 0;)
            bytes.insert(bytes.end(), piece, piece + n);
    } catch (const std::bad_alloc &) {
        std::snprintf(message, size, "%s", _("標準入力: 曲が大きすぎてメモリに読み込めません"));
        return nullptr;
    }
    if (std::ferror(stdin)) {
        std::snprintf(message, size, "%s", _("標準入力: 読み込めません"));
        return nullptr;
    }
    return smf_song_load_bytes(bytes.data(), bytes.size(), _("標準入力"), message, size);
}

// What a playback of file i practises: the options' transpose, channels and volume; the section
// --ab names (first file), or, for a count-in or a rising tempo without one, the whole song.
smf_practice practice_of(const smfplay_options &options, size_t i, double length)
{
    smf_practice practice;
    smf_practice_init(&practice);
    practice.transpose = options.transpose;
    practice.channel_mask = options.channel_mask;
    practice.volume = options.volume;
    practice.gain = options.gain;
    practice.render_path = options.render.empty() ? nullptr : options.render.c_str();
    smf_section &section = practice.section;
    if (options.ab && i == 0) {
        section.a = options.ab_a;
        section.b = options.ab_b;
    } else if ((options.count_in > 0 || options.tempo_step > 0) && length > 0) {
        section.b = length;
    }
    section.passes = options.loops;
    section.count_in = options.count_in;
    section.tempo_step = options.tempo_step;
    section.tempo_max = options.tempo_max;
    return practice;
}

// The seconds of sound a section's passes take (count-ins aside), each at its tempo.
double section_seconds(const smf_section &section, double tempo, double length)
{
    double b = section.b < length ? section.b : length;
    double seconds = 0;
    for (int pass = 0; pass < section.passes && b > section.a; ++pass) {
        double scale = tempo + section.tempo_step * pass;
        scale = scale > section.tempo_max ? (section.tempo_max > tempo ? section.tempo_max : tempo) : scale;
        seconds += (b - section.a) / scale;
    }
    return seconds;
}

// Plays the files in order; the exit status (interrupts aside).
int play_files(const smfplay_options &options, unsigned device_id)
{
    int status = 0;
    int rendered_any = 0;
    for (size_t i = 0; i < options.files.size() && !smf_interrupted(); ++i) {
        const std::string &path = options.files[i];
        char message[1024];
        smf_writer *song = path == "-" ? load_standard_input(message, sizeof message)
                                       : smf_song_load(path.c_str(), message, sizeof message);
        if (!song || message[0]) {  // refused, or loaded with a warning
            std::fflush(stdout);
            std::fprintf(stderr, "%s\n", printable(message).c_str());
        }
        if (!song) {
            status = exit_failed;
            continue;
        }
        // A rendering of days would fill the disk: refused before it starts. What is rendered is
        // the song at the tempo asked, its loop played as many times as asked.
        const double length = smf_song_length(song, nullptr);
        const smf_practice practice = practice_of(options, i, length);
        const double sound = practice.section.b > practice.section.a
                                 ? section_seconds(practice.section, options.tempo, length)
                                 : rendered_seconds(song, options.tempo, options.loops);
        if (!output_of(options).empty() && sound > options.wav_limit) {
            std::fflush(stdout);
            std::fprintf(stderr, _("%s: 書き出す音の長さ %s が WAV 書き出しの上限 %s を超えるため書き出しません"
                                 "(--wav-limit で上限を変えられます)\n"),
                         printable(path).c_str(), clock_text(sound).c_str(), clock_text(options.wav_limit).c_str());
            smf_close(song);
            status = exit_failed;
            continue;
        }
        const double start = i == 0 ? options.start : 0.0;
        if (start > length) {  // nothing would be played: said, and no failure
            std::fflush(stdout);
            std::fprintf(stderr, _("%s: 開始位置 %s は曲の終わり (曲の長さ %s) より後ろです。再生しません\n"),
                         printable(path).c_str(), clock_text(start).c_str(), clock_text(length).c_str());
            smf_close(song);
            continue;
        }
        std::printf("%s\n", path == "-" ? _("標準入力") : printable(path).c_str());
        smf_playback playback;
        smf_playback_init(&playback);
        playback.device_id = device_id;
        playback.start = start;
        // Songs rendered one after another follow each other in one WAV file.
        playback.wav_path = options.wav.empty() ? nullptr : options.wav.c_str();
        playback.wav_append = rendered_any;
        // The song before may have left the device with its own controllers, programs and bends.
        playback.reset_state = rendered_any;
        playback.soundfont = options.soundfont.empty() ? nullptr : options.soundfont.c_str();
        playback.wav_limit = options.wav_limit;
        song_choice choice;
        int ended = play_on_screen(song, &playback, options, practice, &choice);
        rendered_any = rendered_any || ended != SMF_PLAY_NO_DEVICE;
        smf_close(song);
        std::fflush(stdout);
        if (choice == CHOICE_QUIT)
            return 0;
        switch (ended) {
        case SMF_PLAY_END_OF_TRACK:
        case SMF_PLAY_STOPPED:
            break;
        case SMF_PLAY_NO_DEVICE:
            explain_open_failure(&playback);
            return exit_failed;  // the files after it would find no device either
        case SMF_PLAY_DEVICE_LOST:
            explain_device_failure(&playback);
            return exit_failed;
        default:  // a system exclusive message failed: the player said so; the next file may play
            explain_device_failure(&playback);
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
    program_text_setup();
    smfplay_options options;
    std::string error;
    if (parse_options(std::vector<std::string>(argv + 1, argv + argc), &options, &error) != OPTIONS_OK) {
        std::fprintf(stderr, "smfplay: %s\n%s", error.c_str(), usage_text());
        return OPTIONS_BAD;
    }
    // The program's output is its result: one that could not be written (a full disk, a closed
    // pipe) is a failure, not a success.
    if (options.help) {
        std::printf("%s", usage_text());
        return std::fflush(stdout) == 0 && !std::ferror(stdout) ? 0 : exit_failed;
    }
    if (options.version) {
        std::printf("smfplay %s\n", smf_version());
        return std::fflush(stdout) == 0 && !std::ferror(stdout) ? 0 : exit_failed;
    }
    if (options.list) {
        smf_device_list *devices = smf_devices();
        print_devices(devices);
        smf_devices_free(devices);
        return std::fflush(stdout) == 0 && !std::ferror(stdout) ? 0 : exit_failed;
    }
    if (!options.text_encoding.empty() && !encoding_known(options.text_encoding)) {
        std::fprintf(stderr, _("smfplay: --text-encoding の文字コードが分かりません: %s\n"),
                     printable(options.text_encoding).c_str());
        return OPTIONS_BAD;
    }
    if (output_is_an_input(options) || output_is_the_soundfont(options) || !wav_onto_standard_output(&options))
        return OPTIONS_BAD;
    if (!soundfont_is_a_file(options))
        return exit_failed;
    unsigned device_id = 0;
    if (!find_device(options.device, &device_id))
        return exit_failed;

    smf_catch_interrupts();
    keys_begin();  // keys where standard input is a terminal; Ctrl+Z in any case
    int status = play_files(options, device_id);
    std::fflush(stdout);
    keys_end();
    smf_finish_interrupt();
    return status;
}
