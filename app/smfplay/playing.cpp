#include "playing.h"

#include <cmath>
#include <cstdio>
#include <mutex>
#include <string>

#include "keys.h"
#include "program_text.h"

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

namespace {

constexpr double seek_step = 5.0;   // seconds, for the arrows
constexpr double tempo_step = 0.1;  // for + and -

bool output_is_terminal()
{
#ifdef _WIN32
    return _isatty(_fileno(stdout)) != 0;
#else
    return isatty(STDOUT_FILENO) != 0;
#endif
}

std::string clock_text(double seconds)
{
    char text[32];
    long long whole = static_cast<long long>(seconds < 0 ? 0 : seconds);
    std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", whole / 3600, whole / 60 % 60, whole % 60);
    return text;
}

// What the screen shows. The playing thread draws from the callbacks, the keys from the calling
// thread: one at a time.
struct screen {
    std::mutex lock;
    bool terminal;          // the position line is ours, rewritten in place
    double length;
    double tempo;
    bool paused = false;
    double position = 0.0;
    std::string shown;      // the line as last drawn
    int lyric_type = 0;     // 0x05 lyrics, or 0x01 texts where the song has no lyric; 0: none shown
    std::string lyric;      // the lyric line being sung
};

// The position line: position / length, the tempo and a pause, then the lyric being sung. At the
// end of the song, where it ended alone, as the player's own display leaves it.
std::string position_line(const screen &s)
{
    std::string line = clock_text(s.position);
    if (s.position >= s.length && !s.paused)
        return line;
    line += " / " + clock_text(s.length);
    if (std::fabs(s.tempo - 1.0) > 1e-9) {
        char tempo[48];
        std::snprintf(tempo, sizeof tempo, _(" テンポ %.2f倍"), s.tempo);
        line += tempo;
    }
    if (s.paused)
        line += _(" 一時停止中");
    if (!s.lyric.empty())
        line += "  " + s.lyric;
    return line;
}

// Rewrites the line in place: back to its start, the new text, blanks over what is left of the
// old one (bytes are at least as many as the columns they take, in UTF-8 and in code page 932).
void draw(screen &s, const std::string &line)
{
    std::string out = "\r" + line;
    if (s.shown.size() > line.size())
        out += std::string(s.shown.size() - line.size(), ' ');
    std::fwrite(out.data(), 1, out.size(), stdout);
    std::fflush(stdout);
    s.shown = line;
}

void redraw(screen &s)
{
    if (s.terminal)
        draw(s, position_line(s));
}

void on_progress(void *context, double position)
{
    screen &s = *static_cast<screen *>(context);
    std::lock_guard<std::mutex> hold(s.lock);
    s.position = position;
    std::string line = position_line(s);
    if (line != s.shown)
        draw(s, line);
}

// A lyric line is done: on a terminal it goes above the position line, which is drawn again.
void end_lyric_line(screen &s)
{
    if (s.terminal) {
        if (s.lyric.empty())
            return;
        std::string line = s.lyric;
        s.lyric.clear();
        draw(s, line);
        std::fputs("\n", stdout);
        s.shown.clear();
        redraw(s);
    } else {
        std::fputs("\n", stdout);
        std::fflush(stdout);
    }
}

void add_lyric(screen &s, const char *bytes, unsigned length)
{
    for (unsigned i = 0; i < length; ++i) {
        char c = bytes[i];
        // Karaoke files start a line with '/' and a verse with '\'.
        if ((i == 0 && (c == '/' || c == '\\')) || c == '\r' || c == '\n') {
            end_lyric_line(s);
            continue;
        }
        if (s.terminal) {
            s.lyric += c;
        } else {
            std::fputc(c, stdout);
        }
    }
    if (s.terminal)
        redraw(s);
    else
        std::fflush(stdout);
}

// The texts are the file's own bytes (Shift_JIS in most Japanese files): written as they are.
void on_text(void *context, int type, const char *bytes, unsigned length)
{
    screen &s = *static_cast<screen *>(context);
    if (type != s.lyric_type)
        return;
    std::lock_guard<std::mutex> hold(s.lock);
    if (length > 0 && bytes[0] == '@') {  // a karaoke file's header: its title alone is shown
        if (length > 1 && bytes[1] == 'T') {
            end_lyric_line(s);
            add_lyric(s, bytes + 2, length - 2);
            end_lyric_line(s);
        }
        return;
    }
    add_lyric(s, bytes, length);
}

// Lyric events where the song has any, else text events (as karaoke files carry their lyrics).
int lyric_type_of(const smf_writer *song)
{
    bool texts = false;
    for (const smf_event *event = song->head; event; event = event->next) {
        if (event->status == 0xFF && event->data1 == 0x05)
            return 0x05;
        texts = texts || (event->status == 0xFF && event->data1 == 0x01);
    }
    return texts ? 0x01 : 0;
}

// Takes up one key; false once the song is to stop.
bool take_key(key pressed, smf_player *player, screen &s, song_choice *choice)
{
    switch (pressed) {
    case KEY_PAUSE: {
        std::lock_guard<std::mutex> hold(s.lock);
        s.paused = !s.paused;
        if (s.paused)
            smf_player_pause(player);
        else
            smf_player_resume(player);
        redraw(s);
        return true;
    }
    case KEY_BACK:
    case KEY_FORWARD: {
        double to = smf_player_position(player) + (pressed == KEY_BACK ? -seek_step : seek_step);
        std::lock_guard<std::mutex> hold(s.lock);
        if (s.lyric_type)
            end_lyric_line(s);  // what was being sung belongs to the place left
        smf_player_seek(player, to < 0 ? 0 : to);
        return true;
    }
    case KEY_FASTER:
    case KEY_SLOWER: {
        std::lock_guard<std::mutex> hold(s.lock);
        double tempo = std::round((s.tempo + (pressed == KEY_FASTER ? tempo_step : -tempo_step)) * 100) / 100;
        s.tempo = tempo < 0.25 ? 0.25 : tempo > 4.0 ? 4.0 : tempo;
        smf_player_set_tempo(player, s.tempo);
        redraw(s);
        return true;
    }
    case KEY_NEXT:
    case KEY_QUIT:
        *choice = pressed == KEY_NEXT ? CHOICE_NEXT : CHOICE_QUIT;
        smf_player_stop(player);
        return false;
    case KEY_NONE:
        break;
    }
    return true;
}

}  // namespace

int play_on_screen(const smf_writer *song, smf_playback *request, const smfplay_options &options, bool keys,
                   song_choice *choice)
{
    *choice = CHOICE_GO_ON;
    screen s;
    s.terminal = output_is_terminal();
    s.length = smf_song_length(song, nullptr);
    s.tempo = options.tempo;
    s.lyric_type = options.lyrics ? lyric_type_of(song) : 0;
    request->tempo = options.tempo;
    request->loops = options.loops;
    if (s.terminal) {  // the position line is drawn here, from the progress calls
        request->hide_position = 1;
        request->progress = on_progress;
        request->progress_context = &s;
    } else {
        // Into a file or a pipe the display rewriting itself would only pile up: backspaces and
        // times for every event, hundreds of megabytes for a long song.
        request->hide_position = 1;
    }
    if (s.lyric_type) {
        request->text = on_text;
        request->text_context = &s;
    }
    smf_player *player = keys ? smf_player_start(song, request) : nullptr;
    if (!player)
        return smf_play_with(song, request);
    for (bool going = true; going && !smf_player_ended(player, nullptr);)
        going = take_key(read_key(50), player, s, choice);
    int ending = smf_player_wait(player);
    smf_player_free(player);
    if (*choice != CHOICE_GO_ON) {  // stopped by a key: the position line is left as it was
        std::fputs("\n", stdout);
        std::fflush(stdout);
    }
    return ending;
}
