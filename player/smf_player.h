// The player: plays a writer's event list in real time on a MIDI output device.
#ifndef SMF_PLAYER_H
#define SMF_PLAYER_H

#include "smf_api.h"
#include "smf_writer.h"

#ifdef __cplusplus
extern "C" {
#endif

// Plays writer's list from its head on device device_id (0 is the first device), starting at
// start seconds into the song: before that point nothing is waited for and only controllers,
// programs, pitch bends, tempo changes and system exclusive messages are sent. Reports on
// standard output; holds the device and the 1 ms timer resolution only for the length of the
// call. The list is not changed. A null writer is passed over without touching anything.
SMF_API void smf_play(const smf_writer *writer, double start, unsigned device_id);

// ---- Playback for programs -----------------------------------------------------------------

// How smf_play_with ended.
enum {
    SMF_PLAY_END_OF_TRACK = 0,  // the song played to its end (or to an end-of-track event)
    SMF_PLAY_NO_DEVICE = 1,     // the device could not be opened; nothing was played
    SMF_PLAY_DEVICE_LOST = 2,   // the device went away during playback
    SMF_PLAY_SYSEX_ERROR = 3,   // a system exclusive message failed, or an event the player
                                // cannot send (status 0xF1 to 0xFE) came up
    SMF_PLAY_STOPPED = 4,       // smf_playback_stop, or an interrupt caught by
                                // smf_catch_interrupts; the device was silenced at once
    SMF_PLAY_NO_SONG = 5,       // writer or playback was null; nothing was touched
};

// Why a device did not open (smf_playback's open_failure).
enum {
    SMF_DEVICE_OPENED = 0,           // it did not fail
    SMF_DEVICE_NO_SOUNDFONT = 1,     // device 0: no soundfont found, or the chosen one cannot be loaded
    SMF_DEVICE_NO_SOUND_OUTPUT = 2,  // device 0: no audio output could be started
    SMF_DEVICE_FILE_NOT_CREATED = 3, // device 0: the WAV file cannot be created or continued
    SMF_DEVICE_NO_MEMORY = 4,
    SMF_DEVICE_NOT_BUILT = 5,        // device 0: this build has no built-in synthesizer
    SMF_DEVICE_NO_SUCH_DEVICE = 6,   // no device has this number now
    SMF_DEVICE_FAILED = 7,           // the system refused to open it
};

// What one playback is asked to do, and how another thread stops it. Fill it with
// smf_playback_init, set what differs, hand it to smf_play_with or smf_player_start. The fields
// after stop came with version 1.2.
typedef struct smf_playback {
    double start;        // seconds into the song, as smf_play's start
    unsigned device_id;  // as smf_play's device_id
    int quiet;           // non-zero: nothing is printed at all
    int stop;            // set by smf_playback_stop; read by the playing thread
    // Device 0 only: a WAV file (44.1 kHz, 16-bit stereo) to render into instead of the speakers,
    // as fast as the processor allows, on a clock of the rendering's own: no other playback or
    // thread sees its time. Null or empty: the speakers.
    const char *wav_path;
    int wav_append;         // non-zero: a WAV file of this format at wav_path is continued, not replaced
    const char *soundfont;  // device 0's soundfont; null or empty: the first GM soundfont installed
    double wav_limit;       // seconds of sound a WAV rendering stops at, as a lost device; 0: 24 hours
    // Set when smf_play_with returns SMF_PLAY_NO_DEVICE: why (SMF_DEVICE_*).
    int open_failure;
    // Set when smf_play_with returns SMF_PLAY_NO_DEVICE, SMF_PLAY_DEVICE_LOST or
    // SMF_PLAY_SYSEX_ERROR: the system's own words where it gave any (a file's name and its error,
    // a size limit), or "".
    char device_detail[256];
    // How fast the song plays: 1 as written, 2 twice as fast; 0.25 to 4.0 (beyond: the nearest
    // of the two; not a number: 1). smf_player_set_tempo changes it while playing.
    double tempo;
    // How many times the song is played; 0: until stopped. Where the song marks a loop (a marker
    // or cue point "loopStart" and "loopEnd", ASCII case ignored, or controller 111 on any channel
    // as a start), the part from the start mark to the end mark (or to the song's end) is what
    // repeats: the part before it plays once, the part after it once after the last time. At
    // each restart the sounding notes are turned off and the state at the loop's start is sent
    // as for a start position; the loop's first event comes exactly when its end was due.
    int loops;
    // Called on the playing thread with the song's position in seconds: when the position
    // reaches each multiple of 0.1 s (so at every change of the displayed h:mm:ss too), at the
    // time it is due while waiting for an event, else right after the event that passed it;
    // after a seek or a loop's restart, with the new position; at the end, with where it ended.
    // It should return quickly: the next event waits for it. Null: no calls.
    void (*progress)(void *context, double position);
    void *progress_context;
    // Called on the playing thread when a text meta event (types 0x01 to 0x0F: 0x01 text,
    // 0x05 lyric, 0x06 marker, ...) is played, at its time; bytes are the text as the file holds
    // it (any encoding, not terminated). Events passed over before a start position or a seek's
    // target are not reported. Null: no calls.
    void (*text)(void *context, int type, const char *bytes, unsigned length);
    void *text_context;
    // Non-zero: the position display is left out, for a program that shows the position itself
    // (from the progress callback); the other texts are printed as always unless quiet.
    int hide_position;
    // Where the player's texts go (version 1.3). Null: printed on standard output as smf_play
    // prints them (unless quiet). Set: every text is handed to report on the playing thread
    // instead, with its kind (SMF_REPORT_*), as one line or a few without the line feeds and
    // backspaces that place it on a console, in the program's language (as the result texts
    // below); nothing is printed, whatever quiet says. The position comes as "0:01:05" at each
    // change of the shown second unless hide_position is set.
    void (*report)(void *context, int kind, const char *text);
    void *report_context;
    // Non-zero: before the song starts, every channel's controllers, bank and program, pitch bend
    // and pitch-bend range are set to a General MIDI receiver's defaults (those the song sets at
    // its start point to the song's own values): for a device that another song or program may
    // have left in another state; device 0, a new synthesizer at each opening, needs none.
    // smfplay sets it from its second file on. Came with 1.3.
    int reset_state;
    // Room for the fields of later 1.x versions, which take their place here so that the struct
    // keeps its size and every field its offset (tests/package/abi_check.c): zeroed by
    // smf_playback_init; leave it alone. It counts in pointers: 13 slots, 104 bytes on 64-bit
    // and 52 on 32-bit. A field takes one slot when it is an int, a pointer or a function
    // pointer, two on 32-bit when it is a double or a 64-bit integer; a text buffer does not go
    // here. At the pace of 1.2 (eight such fields in a year) that is room for a year and a half;
    // when two slots are left, the last one becomes a pointer to a record of further fields
    // that begins with its own size, so the room never runs out without breaking programs
    // already built.
    void *reserved[13];
} smf_playback;

// What a text handed to smf_playback's report is.
enum {
    SMF_REPORT_POSITION = 1,  // the song's position as h:mm:ss, when the shown second changes
    SMF_REPORT_NOTICE = 2,    // playback begins or ends
    SMF_REPORT_ERROR = 3,     // the device did not open or went away, or a system exclusive
                              // message or an event the player cannot send ended playback
};

// Start 0.0, device 0 on the speakers with the soundfont found, console output on, no stop
// requested, no failure, tempo 1, played once, no callbacks, the position displayed.
SMF_API void smf_playback_init(smf_playback *playback);

// Plays writer's list as smf_play does (the same schedule, display and texts unless quiet) and
// returns how it ended, one of SMF_PLAY_*. At the end of the song the notes are turned off and
// left to ring out; a stop or an error silences the device at once. The texts appear at once on a terminal whatever
// buffering the program gave standard output.
SMF_API int smf_play_with(const smf_writer *writer, smf_playback *playback);

// Asks the playback to stop, from any thread: within about 10 ms the silencing (All Sound Off,
// All Notes Off, sustain off on every channel) is handed to the device, and smf_play_with returns
// SMF_PLAY_STOPPED once the device has let it out and closed: well within 100 ms on an idle
// machine; a JACK port under heavy load can take a few hundred (bench/stop_bench.sh). A stop
// requested before smf_play_with begins makes it return at once after opening and silencing the
// device; smf_playback_init clears it.
SMF_API void smf_playback_stop(smf_playback *playback);

// A short text for each result of smf_play_with and smf_player_wait (SMF_PLAY_*), for each
// reason a device did not open (SMF_DEVICE_*, smf_playback's open_failure) and for each result
// of the controls (SMF_CONTROL_*); a value without a name of its own gets a text too. Japanese,
// or English where the program has set a locale asking for another language (LC_MESSAGES);
// UTF-8 (on Windows, code page 932). The texts are the library's and stay valid.
SMF_API const char *smf_play_result_text(int result);
SMF_API const char *smf_device_result_text(int reason);
SMF_API const char *smf_control_result_text(int result);

// ---- Control while playing -----------------------------------------------------------------

// The song's length in seconds at its own tempo, played once: where its playback ends (its
// end-of-track event, or its last event). *last_event, unless last_event is null, receives the
// time of the last message the device is sent (a channel or system exclusive message), 0 when
// there is none. The list is only read. 0 for a null writer.
SMF_API double smf_song_length(const smf_writer *writer, double *last_event);

// The part of the song that repeats when it is played more than once (smf_playback's loops), in
// seconds at its own tempo: from *start to *end (either may be null). 1 where the song marks a
// loop, 0 where the whole song repeats (0 to its length), -1 where its loop's end mark is at its
// start: the loop is refused and the song plays once. The list is only read. Came with 1.3.
SMF_API int smf_song_loop(const smf_writer *writer, double *start, double *end);

// A playback running on a thread of its own, made by smf_player_start.
typedef struct smf_player smf_player;

// Starts playing writer's list as smf_play_with does, on a new thread, and returns at once.
// request is read as smf_play_with reads it and must stay (and writer's list unchanged) until
// smf_player_wait has returned or smf_player_free; its stop field stops this playback too, and
// open_failure and device_detail are filled in as smf_play_with fills them. Null when
// writer or request is null or no thread could be started. Release it with smf_player_free.
SMF_API smf_player *smf_player_start(const smf_writer *writer, smf_playback *request);

// Waits for the playback to end and returns how it ended (SMF_PLAY_*); at once when it has.
// SMF_PLAY_NO_SONG for a null player.
SMF_API int smf_player_wait(smf_player *player);

// 1 once the playback has ended, with how (SMF_PLAY_*) in *ending unless ending is null; 0 while
// it plays or is paused. Never waits.
SMF_API int smf_player_ended(smf_player *player, int *ending);

// Stops the playback as smf_playback_stop does: the silencing within about 10 ms, then
// SMF_PLAY_STOPPED.
SMF_API void smf_player_stop(smf_player *player);

// Stops the playback if it still runs, waits for its thread and releases the player. The player
// must not be used afterwards, by any thread.
SMF_API void smf_player_free(smf_player *player);

// Results of the controls below.
enum {
    SMF_CONTROL_OK = 0,
    SMF_CONTROL_NO_PLAYER = 1,     // player was null
    SMF_CONTROL_OUT_OF_RANGE = 2,  // a tempo scale outside 0.25 to 4.0 or a time that is not a
                                   // number; nothing changed
    SMF_CONTROL_ENDED = 3,         // the playback has ended; nothing changed
};

// Pauses: the sounding notes get their note-offs and held sustain pedals are released, then
// nothing is sent until smf_player_resume. On resume the pedals held before go down again and
// the event that was next waits only what was left of its gap. Pausing a paused player, or
// resuming a playing one, changes nothing and is SMF_CONTROL_OK.
SMF_API int smf_player_pause(smf_player *player);
SMF_API int smf_player_resume(smf_player *player);

// 1 while paused (from the call of smf_player_pause until that of smf_player_resume), else 0.
SMF_API int smf_player_paused(smf_player *player);

// Moves playback to seconds into the song, forwards or backwards: the sounding notes get their
// note-offs and held sustain pedals are lifted, then the state at that time is sent as for a
// start position (controllers, a pedal held then among them, programs, pitch bends, tempo changes
// and system exclusive messages before it; key and channel pressure, like notes, are not), and
// the first event at or after it waits its own time minus seconds (at the tempo scale). Below 0: the song's start; past the song's end: its end (the events at that time are
// played and the song ends, or its loop starts again; so too past a marked loop's end while the
// loop still repeats). While paused, the move is made on resume, and the position shows it.
SMF_API int smf_player_seek(smf_player *player, double seconds);

// Changes the tempo scale (0.25 to 4.0) from now on: the song time already played keeps its
// timing and every event after it is due where the new scale puts it, without a jump.
SMF_API int smf_player_set_tempo(smf_player *player, double scale);

// The tempo scale in effect (the last one set); 1 for a null player.
SMF_API double smf_player_tempo(smf_player *player);

// The song's position in seconds now: between two events it runs on with the clock (except for
// a rendering into a WAV file, where it is the time of the last event played), never past the
// next event; it stands still while paused and goes back with a backward seek or a loop's
// restart. After the end, where the playback ended. 0 for a null player.
SMF_API double smf_player_position(smf_player *player);

// ---- Practice: transpose, mute, an A-B section --------------------------------------------

// Shifts every channel's notes but the percussion channel's (10) by semitones (-24 to 24) from
// now on: the notes sounding are ended first, so none hangs; a note moved outside 0 to 127 is not
// sent, nor its note-off. Key pressure follows its note. SMF_CONTROL_OUT_OF_RANGE outside -24..24.
SMF_API int smf_player_set_transpose(smf_player *player, int semitones);

// Which channels sound from now on: bit c for channel c + 1 (0xFFFF: all; the bits above 15 are
// passed over). A muted channel's notes (and key pressure) are not sent, the notes it sounds
// are ended at once; its controllers, programs and bends still go, so that it sounds right as
// soon as it is unmuted.
SMF_API int smf_player_set_channel_mask(smf_player *player, unsigned mask);

// A section of the song played pass after pass, as a musician practises it.
typedef struct smf_section {
    double a, b;        // seconds into the song; b > a (b past the song's end: its end)
    int passes;         // how many times the section is played, 1 to 100000; 0: until stopped
    int count_in;       // clicks before each pass (channel 10, key 37, side stick), 0 to 32: one a
                        // beat of the time signature in effect at a, at the tempo there and the
                        // pass's tempo scale
    double tempo_step;  // added to the tempo scale at each pass after the first (0 to 4)...
    double tempo_max;   // ...as long as the scale stays at or below this (0.25 to 4)
} smf_section;

// No section (a = b = 0), one pass, no count-in, no step, maximum 4.
SMF_API void smf_section_init(smf_section *section);

// Plays section from now on in place of the song's own loop and passes: from a (at once, unless
// the position is already between a and b: then from there), to b, again from a, each pass
// preceded by its count-in and played at the tempo scale in effect when it was set plus one step
// a pass (up to the maximum; smf_player_tempo shows it); after the last pass the playback ends
// at b. A null section or one with b <= a clears it: the song plays on from where it is with its
// own loop and the request's loops. SMF_CONTROL_OUT_OF_RANGE for a value outside its range.
SMF_API int smf_player_set_section(smf_player *player, const smf_section *section);

// What a playback started with smf_player_start_with does beyond its smf_playback (a record of
// its own, so that smf_playback keeps its layout).
typedef struct smf_practice {
    int transpose;          // as smf_player_set_transpose; 0
    unsigned channel_mask;  // as smf_player_set_channel_mask; 0xFFFF
    smf_section section;    // as smf_player_set_section; none
    int volume;             // percent, 0 to 200: every volume controller (7) sent, the chase's and
                            // a reset's too, is scaled by it (at most 127); 100
    double gain;            // device 0's output gain, 0 to 10; below 0: the synthesizer's own (-1)
    // Device 0 only: renders into this file as wav_path does, in the format its extension names
    // (.wav, .flac, .ogg Vorbis, .opus; ASCII case ignored) where the build has libsndfile.
    // Null or empty: none. wav_path, when set too, wins.
    const char *render_path;
} smf_practice;

// The formats a rendering is written in, from its path's extension.
enum {
    SMF_RENDER_UNKNOWN = -1,  // no extension this build writes
    SMF_RENDER_WAV = 0,       // .wav, as wav_path writes it
    SMF_RENDER_FLAC = 1,      // .flac, 16-bit
    SMF_RENDER_VORBIS = 2,    // .ogg
    SMF_RENDER_OPUS = 3,      // .opus (rendered at 48 kHz, the only rate Opus takes)
};

// The format path's extension names (ASCII case ignored), or SMF_RENDER_UNKNOWN, also for the
// compressed ones in a build without libsndfile (Windows).
SMF_API int smf_render_format(const char *path);

// Transpose 0, every channel, no section, volume 100, gain -1, no rendering.
SMF_API void smf_practice_init(smf_practice *practice);

// smf_player_start with practice's values in effect from the first event (practice is copied;
// render_path must stay until the playback ends). Null as smf_player_start, and for a practice
// with a value outside its range.
SMF_API smf_player *smf_player_start_with(const smf_writer *writer, smf_playback *request,
                                          const smf_practice *practice);

// From now on Ctrl+C, SIGTERM, SIGHUP and SIGQUIT (on Windows, Ctrl+C and Ctrl+Break) no longer
// end the program at once: every playback is silenced and returns SMF_PLAY_STOPPED, so the
// program can still close its song file; a later one, 2 s after the first, ends it at once. The program's
// own handlers are called after ours and put back by smf_release_interrupts or
// smf_finish_interrupt. Call it on the thread that plays: its sleep ends at once.
SMF_API void smf_catch_interrupts(void);

// Non-zero once an interrupt caught by smf_catch_interrupts arrived.
SMF_API int smf_interrupted(void);

// Puts the program's own signal handlers back and forgets an interrupt that was caught, so that
// later playbacks play again.
SMF_API void smf_release_interrupts(void);

// When an interrupt was caught, ends the process as that interrupt would have (the status an
// interrupted program has); otherwise puts the program's own handlers back and returns.
SMF_API void smf_finish_interrupt(void);

// Prepares standard output for the player's texts: flushed after every print on a terminal,
// fully buffered otherwise; on Windows a console shows code page 932 for the program's run.
SMF_API void smf_console_setup(void);

// ---- MIDI output devices -------------------------------------------------------------------

// The devices, from one look at the system: 0 the built-in synthesizer (on Windows the system's
// first device), then the ports of every system this build knows (ALSA and JACK on Linux), each
// name saying which system it is on. A port that comes or goes later shifts the numbers after it.
typedef struct smf_device_list smf_device_list;

// Null when memory ran out.
SMF_API smf_device_list *smf_devices(void);
SMF_API unsigned smf_device_count(const smf_device_list *list);
// The whole name of device id (UTF-8; the system's code page on Windows), or null past the end.
SMF_API const char *smf_device_name(const smf_device_list *list, unsigned id);
SMF_API void smf_devices_free(smf_device_list *list);

// Choosing a device as smfplay's -d does.
enum {
    SMF_FIND_CHOSEN = 0,       // *id is the device
    SMF_FIND_UNKNOWN = 1,      // no name equals wanted or contains it
    SMF_FIND_AMBIGUOUS = 2,    // several names equal wanted, or none does and several contain it
};

// The device wanted names: a number (digits only) is that device, whether the list has it or
// not; otherwise the device whose name is exactly wanted, else the only one whose name contains
// wanted ignoring the case of ASCII letters.
SMF_API int smf_device_find(const smf_device_list *list, const char *wanted, unsigned *id);

// Thread safety: playbacks on different threads, each with its own smf_playback and device, run
// side by side with their own timing (a WAV rendering on a clock of its own). smf_playback_stop
// may be called from any thread; the other fields are read when smf_play_with or
// smf_player_start begins. Every smf_player_* function may be called from any thread, several
// at once, until smf_player_free (the progress, text and report callbacks included, except
// smf_player_wait and smf_player_free, which would wait for themselves): the practice controls
// (transpose, channel mask, section) too, each taken up by the playing thread at once, between
// two events or during a wait, as a tempo change is. smf_section_init and smf_practice_init only
// write their record. smf_song_length and smf_song_loop only read the list; the result texts may
// be read from any thread. The device
// list functions may be called from any thread; a list is read-only. smf_catch_interrupts,
// smf_release_interrupts and smf_finish_interrupt change the process's signal handling: call
// them from one thread, not while another thread plays. A writer's list must not change while it
// is played.

#ifdef __cplusplus
}
#endif

#endif
