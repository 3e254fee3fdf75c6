// The recorder: MIDI from an input (a port of the ALSA sequencer or of a JACK server, a Windows
// MIDI input, or a port of its own that other programs send to) into a Standard MIDI File
// written by the writer, 480 ticks a quarter note at a tempo the caller chooses.
//
// Use: smf_recorder_open (or smf_recorder_open_port), smf_recorder_start, then
// smf_recorder_status as often as wanted, smf_recorder_stop, smf_recorder_save, smf_recorder_free.
#ifndef SMF_RECORDER_H
#define SMF_RECORDER_H

#include "smf_api.h"

#ifdef __cplusplus
extern "C" {
#endif

// ---- MIDI inputs ---------------------------------------------------------------------------

// The sources of MIDI, from one look at the system: the readable ports of the ALSA sequencer, the
// MIDI outputs of a running JACK server, Windows' MIDI inputs; each name says its system. A
// source that comes or goes later shifts the numbers after it.
typedef struct smf_input_list smf_input_list;

// Null when memory ran out.
SMF_API smf_input_list *smf_inputs(void);
SMF_API unsigned smf_input_count(const smf_input_list *list);
// The whole name of input id (UTF-8; the system's code page on Windows), or null past the end.
SMF_API const char *smf_input_name(const smf_input_list *list, unsigned id);
SMF_API void smf_inputs_free(smf_input_list *list);

// Choosing an input as smf_device_find chooses an output, with its results (SMF_FIND_CHOSEN 0,
// SMF_FIND_UNKNOWN 1, SMF_FIND_AMBIGUOUS 2): a number (digits only) is that input; otherwise the
// input whose name is exactly wanted, else the only one whose name contains wanted ignoring the
// case of ASCII letters.
SMF_API int smf_input_find(const smf_input_list *list, const char *wanted, unsigned *id);

// ---- Recording -----------------------------------------------------------------------------

typedef struct smf_recorder smf_recorder;

// Results of the recorder's operations.
enum {
    SMF_RECORDER_OK = 0,
    SMF_RECORDER_NULL = 1,           // a null recorder or path
    SMF_RECORDER_NO_SUCH_INPUT = 2,  // no input has this number now (or no server to offer a port on)
    SMF_RECORDER_NO_MEMORY = 3,
    SMF_RECORDER_FAILED = 4,         // the system refused to open or start the input
    SMF_RECORDER_OUT_OF_TURN = 5,    // start twice, or save before stop
    SMF_RECORDER_WRITE_FAILED = 6,   // the file could not be written whole (a full disk, a
                                     // folder that cannot be written): no file was left at the
                                     // path; smf_recorder_detail says why
    SMF_RECORDER_NOT_BUILT = 7,      // this build has no system that offers a port of its own
    SMF_RECORDER_BAD_SONG = 8,       // smf_recorder_save_merged: the song's file cannot be read
                                     // as a format 0 or 1 Standard MIDI File; nothing written
};

// What a recording is asked to do. Fill it with smf_recording_init and set what differs.
typedef struct smf_recording {
    // Quarter notes a minute of the file's tempo (its ticks are 480 a quarter note). 0 or not a
    // number: 120; held within 3.6 to 60,000,000 (the file's tempo limits).
    double tempo;
    // Non-zero: real-time bytes (clock, start, stop, active sensing...) are kept, each as an
    // escape event (F7 01 byte); otherwise they are dropped.
    int keep_realtime;
    // Bytes of the queue between the input and the recorder's thread (rounded up to a power of
    // two); 0: 4 MiB, room for a second of a full-speed JACK port. A packet that finds no room is
    // dropped and counted (smf_recorder_state's overflows).
    unsigned queue_bytes;
    void *reserved[8];  // zeroed by smf_recording_init; leave it alone
} smf_recording;

SMF_API void smf_recording_init(smf_recording *recording);

// Opens input id (smf_inputs' numbering) for recording; nothing is recorded before
// smf_recorder_start. Null with *reason (when reason is not null) set when it cannot; recording
// null takes the defaults.
SMF_API smf_recorder *smf_recorder_open(unsigned id, const smf_recording *recording, int *reason);

// Opens a port of the recorder's own called name ("smfrec": the JACK port smfrec:in, or the ALSA
// port smfrec:in) that other programs send to, on the first system that has one running.
SMF_API smf_recorder *smf_recorder_open_port(const char *name, const smf_recording *recording, int *reason);

// The name under which other programs find the recorder's own port ("smfrec:in"), or "".
SMF_API const char *smf_recorder_port_name(smf_recorder *recorder);

// Starts recording: tick 0 is now.
SMF_API int smf_recorder_start(smf_recorder *recorder);

// Makes now tick 0 (a song started playing along): what came before is at tick 0.
SMF_API int smf_recorder_mark_start(smf_recorder *recorder);

// Stops recording: every note still sounding gets its note-off and every pedal still down
// (sustain, sostenuto, soft) is lifted, at the stop's time.
SMF_API int smf_recorder_stop(smf_recorder *recorder);

// What the recording is doing, for a display; callable from any thread.
typedef struct smf_recorder_state {
    double seconds;               // since tick 0 (at the stop, once stopped)
    unsigned long messages;       // messages kept
    int last_note;                // the key of the last note-on, -1 before any
    int last_channel;             // its channel, 0 to 15
    unsigned long overflows;      // packets lost because the queue was full
    unsigned long broken_sysex;   // system exclusive messages that did not come whole (dropped)
    int source_gone;              // non-zero once the source went away: stop and save
} smf_recorder_state;

SMF_API int smf_recorder_status(smf_recorder *recorder, smf_recorder_state *state);

// Writes what was recorded to path (format 0, one track: the tempo, then the messages), through
// the writer, into a temporary file beside path that takes path's name only once it is whole.
SMF_API int smf_recorder_save(smf_recorder *recorder, const char *path);

// The same as format 1: the tracks of the Standard MIDI File at song_path as they are, then the
// recorded track, on song_path's division and tempo map (what was played along lines up with the
// song when smf_recorder_mark_start was called as it started).
SMF_API int smf_recorder_save_merged(smf_recorder *recorder, const char *song_path, const char *path);

// Why the last operation failed, in the system's words (a file and its error), or "".
SMF_API const char *smf_recorder_detail(smf_recorder *recorder);

// Stops the recording if it still runs and releases the recorder and its input.
SMF_API void smf_recorder_free(smf_recorder *recorder);

// Thread safety: one thread opens, starts, stops, saves and frees a recorder; smf_recorder_status
// may be called from any thread meanwhile. The input's messages reach the recorder's own thread
// through a lock-free queue: nothing allocates or waits on the system's real-time thread.

#ifdef __cplusplus
}
#endif

#endif
