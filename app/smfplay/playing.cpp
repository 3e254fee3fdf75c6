#include "playing.h"

#include <cmath>
#include <cstdio>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "keys.h"
#include "clock_text.h"
#include "program_text.h"
#include "shown_text.h"
#include "song_sound.h"

#ifdef _WIN32
#include <io.h>
#else
#include <termios.h>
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

// The terminal is ours to draw on: the program is its foreground job. A background job's
// position line would only scribble over the shell's prompt.
bool terminal_is_ours()
{
#ifdef _WIN32
    return true;
#else
    pid_t group = tcgetpgrp(STDOUT_FILENO);
    return group == -1 || group == getpgrp();
#endif
}

// Writing on the terminal does not stop the program: it is the foreground job, or the terminal
// lets background jobs write (no stty tostop).
bool terminal_writable()
{
#ifdef _WIN32
    return true;
#else
    termios modes;
    return terminal_is_ours() || tcgetattr(STDOUT_FILENO, &modes) != 0 || !(modes.c_lflag & TOSTOP);
#endif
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
    bool cursor_at_end = false;  // the cursor stands right after shown (no blanks written after it)
    int lyric_type = 0;     // 0x05 lyrics, or 0x01 texts where the song has no lyric; 0: none shown
    text_decoder decoder;   // the song's texts into the program's encoding
    std::string lyric;      // the lyric line being sung, decoded
    bool line_open = false; // into a pipe: part of a lyric line written, its end not yet
    bool blank_line = true; // the last line put out was empty (or none was)
    std::set<std::string> headers;  // a karaoke file's @ headers already shown
    // Practice, as the keys left it.
    smf_practice practice{};
    double mark_a = -1.0;   // a, before b is set; below 0: none
};

// The channels muted, for the position line: "1,3,10".
std::string muted_text(unsigned mask)
{
    std::string text;
    for (int channel = 0; channel < 16; ++channel)
        if (!(mask >> channel & 1))
            text += (text.empty() ? "" : ",") + std::to_string(channel + 1);
    return text;
}

// A lyric line longer than this goes on a line of its own, above the position line, so that the
// two never pass the terminal's width and wrap (then \r could not find the line's start).
constexpr size_t longest_lyric = 60;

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
    if (s.practice.transpose != 0) {
        char shift[32];
        std::snprintf(shift, sizeof shift, _(" 移調 %+d"), s.practice.transpose);
        line += shift;
    }
    if ((s.practice.channel_mask & 0xFFFF) != 0xFFFF)
        line += _(" 消音 ") + muted_text(s.practice.channel_mask);
    if (s.practice.section.b > s.practice.section.a)
        line += " A-B " + clock_text(s.practice.section.a) + "-" + clock_text(s.practice.section.b);
    else if (s.mark_a >= 0)
        line += " A " + clock_text(s.mark_a);
    if (s.paused)
        line += _(" 一時停止中");
    if (!s.lyric.empty())
        line += "  " + s.lyric;
    return line;
}

void write_out(const std::string &bytes)
{
    std::fwrite(bytes.data(), 1, bytes.size(), stdout);
    std::fflush(stdout);
}

// Rewrites the line in place: only what was added when the line grew at its end, else back to
// its start, the new text, blanks over what is left of the old one (bytes are at least as many as
// the columns they take, in UTF-8 and in code page 932).
void draw(screen &s, const std::string &line)
{
    if (line == s.shown)
        return;
    if (!terminal_writable())
        return;
    if (s.cursor_at_end && line.size() > s.shown.size() && line.compare(0, s.shown.size(), s.shown) == 0) {
        write_out(line.substr(s.shown.size()));
        s.shown = line;
        return;
    }
    std::string out = "\r" + line;
    s.cursor_at_end = s.shown.size() <= line.size();
    if (!s.cursor_at_end)
        out += std::string(s.shown.size() - line.size(), ' ');
    write_out(out);
    s.shown = line;
}

// The position line, drawn while the terminal is the program's (not as a background job).
void redraw(screen &s)
{
    if (s.terminal && terminal_is_ours())
        draw(s, position_line(s));
}

// A line of its own above the position line (a finished lyric line, a karaoke header); into a
// pipe, a line.
void put_line(screen &s, std::string line)
{
    if (!s.terminal) {
        write_out((s.line_open ? "\n" : "") + line + "\n");
        s.line_open = false;
        s.blank_line = line.empty();
        return;
    }
    if (!terminal_writable())
        return;
    s.lyric.clear();
    draw(s, line);
    write_out("\n");
    s.shown.clear();
    s.cursor_at_end = true;
    redraw(s);
}

// A lyric line is done. Empty lines are not piled up: a verse's break leaves one.
void end_lyric_line(screen &s, bool verse = false)
{
    if (s.terminal) {
        if (!s.lyric.empty())
            put_line(s, s.lyric);
        else if (verse && !s.blank_line)
            put_line(s, "");
        s.blank_line = verse || s.blank_line;
        return;
    }
    if (s.line_open) {
        write_out("\n");
        s.line_open = false;
        s.blank_line = false;
    }
    if (verse && !s.blank_line) {
        write_out("\n");
        s.blank_line = true;
    }
}

void add_lyric(screen &s, const std::string &text)
{
    if (text.empty())
        return;
    s.blank_line = false;
    if (!s.terminal) {
        write_out(text);
        s.line_open = true;
        return;
    }
    s.lyric += text;
    if (s.lyric.size() > longest_lyric)
        put_line(s, s.lyric);
    else
        redraw(s);
}

void on_progress(void *context, double position)
{
    screen &s = *static_cast<screen *>(context);
    std::lock_guard<std::mutex> hold(s.lock);
    s.position = position;
    if (s.position >= s.length && !s.paused && !s.lyric.empty())
        put_line(s, s.lyric);  // the last line sung stays on the screen
    redraw(s);
}

// The texts are the file's own bytes, decoded as the song's texts are (guess_encoding, or
// --text-encoding). A karaoke file (.kar) starts a line with '/' and a verse with '\', and
// carries headers starting with '@' (@T title, @I information, ...) of which the title and the
// information are shown, once each. Those marks are ASCII bytes at an event's start, where no
// code page 932 character can put them.
void on_text(void *context, int type, const char *bytes, unsigned length)
{
    screen &s = *static_cast<screen *>(context);
    if (type != s.lyric_type)
        return;
    std::lock_guard<std::mutex> hold(s.lock);
    std::string raw(bytes, length);
    if (!raw.empty() && raw[0] == '@') {
        if (raw.size() > 2 && (raw[1] == 'T' || raw[1] == 'I') && s.headers.insert(raw).second) {
            end_lyric_line(s);
            put_line(s, decode_text(s.decoder, raw.substr(2)));
        }
        return;
    }
    size_t from = 0;
    if (!raw.empty() && (raw[0] == '/' || raw[0] == '\\')) {
        end_lyric_line(s, raw[0] == '\\');
        from = 1;
    }
    // Line ends within the text end the line too (never inside a code page 932 character).
    for (size_t end; from <= raw.size(); from = end + 1) {
        end = raw.find_first_of("\r\n", from);
        add_lyric(s, decode_text(s.decoder, raw.substr(from, end == std::string::npos ? end : end - from)));
        if (end == std::string::npos)
            break;
        end_lyric_line(s);
    }
}

// Lyric events where the song has any, else text events (as karaoke files carry their lyrics);
// their bytes, for the guess of their encoding.
int lyric_type_of(const smf_writer *song, std::vector<std::string> *texts)
{
    int type = 0;
    for (const smf_event *event = song->head; event && type != 0x05; event = event->next)
        if (event->status == 0xFF && (event->data1 == 0x05 || event->data1 == 0x01))
            type = event->data1;
    for (const smf_event *event = song->head; event; event = event->next)
        if (type && event->status == 0xFF && event->data1 == type)
            texts->push_back(meta_text(event));
    return type;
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
    case KEY_TRANSPOSE_DOWN:
    case KEY_TRANSPOSE_UP: {
        std::lock_guard<std::mutex> hold(s.lock);
        int shift = s.practice.transpose + (pressed == KEY_TRANSPOSE_UP ? 1 : -1);
        if (shift >= -24 && shift <= 24 && smf_player_set_transpose(player, shift) == SMF_CONTROL_OK)
            s.practice.transpose = shift;
        redraw(s);
        return true;
    }
    case KEY_SET_A:
    case KEY_SET_B:
    case KEY_CLEAR_AB: {
        double at = smf_player_position(player);
        std::lock_guard<std::mutex> hold(s.lock);
        smf_section &section = s.practice.section;
        if (pressed == KEY_CLEAR_AB) {
            s.mark_a = -1.0;
            section.a = section.b = 0.0;
        } else if (pressed == KEY_SET_A) {
            s.mark_a = at;
            section.a = section.b = 0.0;  // the section waits for its new B
        } else {
            double a = s.mark_a >= 0 ? s.mark_a : section.b > section.a ? section.a : -1.0;
            if (a < 0 || at <= a)
                return true;  // no A before this point: nothing to loop yet
            section.a = a;
            section.b = at;
            s.mark_a = -1.0;
        }
        smf_player_set_section(player, &section);
        redraw(s);
        return true;
    }
    case KEY_NEXT:
    case KEY_QUIT:
        *choice = pressed == KEY_NEXT ? CHOICE_NEXT : CHOICE_QUIT;
        smf_player_stop(player);
        return false;
    case KEY_NONE:
    case KEY_SUSPEND:
        break;
    default:
        if (pressed >= KEY_MUTE_1 && pressed <= KEY_MUTE_10) {
            std::lock_guard<std::mutex> hold(s.lock);
            unsigned mask = s.practice.channel_mask ^ (1u << (pressed - KEY_MUTE_1));
            if (smf_player_set_channel_mask(player, mask) == SMF_CONTROL_OK)
                s.practice.channel_mask = mask;
            redraw(s);
        }
        break;
    }
    return true;
}

// Ctrl+Z: the playback is stopped (its notes off, the device closed: a JACK server would not
// wait for a stopped client), the program stops, and once the shell continues it the song goes on
// from where it was, at the tempo and paused or not as it was. A rendering into a WAV file sounds
// nowhere: the program just stops. False when the song had already ended or cannot go on.
bool suspend(const smf_writer *song, smf_playback *request, screen &s, smf_player **player)
{
    if (request->wav_path && request->wav_path[0]) {
        keys_suspend();
        return true;
    }
    double at = smf_player_position(*player);
    smf_player_stop(*player);
    int ending = smf_player_wait(*player);
    if (ending != SMF_PLAY_STOPPED || smf_interrupted())
        return false;
    smf_player_free(*player);
    *player = nullptr;
    {
        std::lock_guard<std::mutex> hold(s.lock);
        if (s.terminal && !s.shown.empty() && terminal_writable()) {
            write_out("\n");  // the shell's word on the stopped job goes on a line of its own
            s.shown.clear();
            s.cursor_at_end = true;
        }
    }
    keys_suspend();
    request->stop = 0;
    request->start = at;
    request->reset_state = 1;  // a new session: what the device holds is not known to it
    smf_practice practice;
    {
        std::lock_guard<std::mutex> hold(s.lock);
        request->tempo = s.tempo;
        practice = s.practice;
    }
    *player = smf_player_start_with(song, request, &practice);
    if (!*player)
        return false;
    if (s.paused)
        smf_player_pause(*player);
    return true;
}

}  // namespace

int play_on_screen(const smf_writer *song, smf_playback *request, const smfplay_options &options,
                   const smf_practice &practice, song_choice *choice)
{
    *choice = CHOICE_GO_ON;
    screen s;
    s.terminal = output_is_terminal();
    s.length = smf_song_length(song, nullptr);
    s.tempo = options.tempo;
    s.practice = practice;
    std::vector<std::string> texts;
    s.lyric_type = options.lyrics ? lyric_type_of(song, &texts) : 0;
    s.decoder.forced = options.text_encoding;
    s.decoder.guessed = guess_encoding(texts);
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
    smf_player *player = smf_player_start_with(song, request, &practice);
    if (!player)
        return smf_play_with(song, request);
    for (bool going = true; going && !smf_player_ended(player, nullptr);) {
        key pressed = read_key(20);
        if (pressed == KEY_SUSPEND && !suspend(song, request, s, &player))
            break;
        going = take_key(pressed, player, s, choice);
        // A section's passes raise the tempo themselves: the line shows the one in effect.
        double tempo = smf_player_tempo(player);
        std::lock_guard<std::mutex> hold(s.lock);
        if (tempo != s.tempo) {
            s.tempo = tempo;
            redraw(s);
        }
    }
    int ending = player ? smf_player_wait(player) : SMF_PLAY_NO_DEVICE;
    smf_player_free(player);
    if (*choice != CHOICE_GO_ON && s.terminal) {  // stopped by a key: the position line is left as it was
        std::fputs("\n", stdout);
        std::fflush(stdout);
    }
    return ending;
}
