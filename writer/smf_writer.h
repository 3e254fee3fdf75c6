// The song writer: composes a Standard MIDI File (format 0, one track, 480 ticks per quarter
// note) and keeps every event it writes in an in-memory list that the player walks.
//
// Use: smf_open, any number of event operations and playbacks, then smf_close once.
// Results are small integers: 0 for success, one positive code per refusal.
#ifndef SMF_WRITER_H
#define SMF_WRITER_H

#include <stdint.h>
#include <stdio.h>

#include "smf_api.h"

#ifdef __cplusplus
extern "C" {
#endif

// One recorded event, linked in writing order. A reader takes only the fields the event's kind
// has: a two-byte channel message has status and data1, a three-byte one adds data2, a meta
// event (status 0xFF) adds extra when its data length (data2) is not 0.
typedef struct smf_event smf_event;
struct smf_event {
    int32_t delta;       // ticks since the previous event
    uint8_t status;      // byte 0
    uint8_t data1;       // byte 1 (0 when the event had fewer than two bytes)
    uint8_t data2;       // byte 2 (0 when the event had fewer than three bytes)
    uint8_t *extra;      // bytes 3 onward, or null when the event had three bytes or fewer;
                         // at least three bytes long, the ones the event did not have are 0
    smf_event *next;     // null at the tail
    uint32_t length;     // the event's bytes, status onward, as the file holds them. Above 6
                         // (a long system exclusive or meta event) extra holds all length - 3
                         // bytes after data2; 0 in a record built by hand, which is then read
                         // by its kind alone
};

// One song being written, or a song loaded from a file. Owns its file stream and its list of
// events.
typedef struct smf_writer smf_writer;
struct smf_writer {
    FILE *file;             // the song file, open for binary writing; null for a loaded song
    int32_t pending_delta;  // ticks accumulated since the last event; the next event's delta
    int32_t mode;           // 1 while the track is open for writing
    int32_t tempo;          // the caller's nominal tempo, microseconds per quarter note
    int32_t time_base;      // the caller's ticks per quarter note
    smf_event *head;        // first recorded event, null while none
    smf_event *tail;        // last recorded event
};

// ---- Recording one event -------------------------------------------------------------------

// Largest delta a variable-length quantity of four bytes can hold.
#define SMF_MAX_DELTA 0x0FFFFFFF

// Writes the variable-length quantity for value (0 to SMF_MAX_DELTA) into out, which has room
// for four bytes; returns the number of bytes written, 1 to 4.
SMF_API int vlq_encode(uint8_t *out, int32_t value);

// Results of smf_put_event.
enum {
    SMF_PUT_OK = 0,
    SMF_PUT_BAD_LENGTH = 1,   // length below 0 or above 6, or null bytes with a positive length;
                              // also a null writer or one with no song file (a loaded song)
    SMF_PUT_SHORT_WRITE = 2,  // the file write came up short; nothing recorded, delta kept
    SMF_PUT_BAD_DELTA = 3,    // pending_delta outside 0..SMF_MAX_DELTA; nothing written
    SMF_PUT_NO_MEMORY = 4,    // the record could not be allocated; nothing written
    SMF_PUT_BAD_EVENT = 5,    // a system exclusive (F0, F7) or meta (FF) event whose length byte
                              // is missing, is not one byte below 0x80, or differs from the
                              // count of bytes after it; nothing written
};

// Writes pending_delta and the length event bytes to the file in one stream write and appends a
// record of them to the list; pending_delta is then 0. On any refusal nothing is recorded and
// pending_delta keeps its value. Checks run in the order length, event, delta.
//
// bytes are the event as the file holds it. An event starting with F0 or F7 has its length at
// byte 1 (F0 02 7E F7), a meta event at byte 2 (FF 51 03 tt tt tt); a reader of the file takes
// exactly that many bytes after it, so a length that disagrees with the bytes given would leave
// the file unreadable and is refused. Other events are written as given. For system exclusive
// messages of any length, as a device receives them, use smf_sysex.
SMF_API int smf_put_event(smf_writer *writer, const uint8_t *bytes, int length);

// Reverses count bytes in place (turns a little-endian integer into big-endian bytes).
SMF_API void reverse_bytes(uint8_t *buffer, int count);

// ---- Song file and writer lifecycle --------------------------------------------------------

// Allocates a writer and creates (or truncates) the song file at path with its header.
// Returns null when the record cannot be allocated or path is null; no file is touched then.
// When the file cannot be opened, prints "ファイルオープンに失敗しました\n" on standard error
// and ends the process with exit status 1.
SMF_API smf_writer *smf_open(const char *path);

// Results of smf_create.
enum {
    SMF_CREATE_OK = 0,
    SMF_CREATE_BAD_PATH = 1,     // path is null
    SMF_CREATE_NO_MEMORY = 2,    // the record could not be allocated; no file is touched
    SMF_CREATE_CANNOT_OPEN = 3,  // the file could not be created; errno tells the system's reason
};

// smf_open for programs: the same writer and file, but when the file cannot be created it
// returns null and sets *reason (when reason is not null) instead of printing and ending the
// process. *reason is SMF_CREATE_OK when a writer is returned.
SMF_API smf_writer *smf_create(const char *path, int *reason);

// Writes the 22-byte header (track length 0) at the stream's current position.
SMF_API void smf_write_header(FILE *file);

// Appends the end-of-track event, patches the track length at offset 18 and closes the file.
// A loaded song (file null) only has its list released, with result 0.
// Returns 0 when all of that succeeded, 1 when any step failed (end-of-track write, position
// query, seek, length write, or the final flush and close). In both cases the file is closed
// exactly once and the writer with its whole list is released: the record must not be used
// after smf_close, whatever it returned.
SMF_API int smf_close(smf_writer *writer);

// ---- Composing -----------------------------------------------------------------------------

// Results of smf_message3 and smf_message2.
enum {
    SMF_MSG_OK = 0,
    SMF_MSG_BAD_TYPE = 1,      // not a channel-message kind of the operation's length:
                               // 0x80, 0x90, 0xA0, 0xB0, 0xE0 for smf_message3,
                               // 0xC0, 0xD0 for smf_message2
    SMF_MSG_BAD_CHANNEL = 2,   // channel above 15
    SMF_MSG_WRITE_FAILED = 3,  // smf_put_event refused or failed
    SMF_MSG_BAD_DATA1 = 4,     // data1 above 127
    SMF_MSG_BAD_DATA2 = 5,     // data2 above 127
};

// A three-byte channel message (type | channel, data1, data2). Checks run in the order type,
// channel, data1, data2; the first that fails gives the result and nothing is written.
SMF_API int smf_message3(smf_writer *writer, uint8_t type, uint8_t channel, uint8_t data1, uint8_t data2);

// A two-byte channel message (type | channel, data1), such as program change or channel pressure.
SMF_API int smf_message2(smf_writer *writer, uint8_t type, uint8_t channel, uint8_t data1);

// Adds ticks to the pending delta; the next event carries it. A sum beyond 32 bits saturates,
// so the next smf_put_event refuses it rather than writing a wrong delta.
SMF_API void smf_advance(smf_writer *writer, int32_t ticks);

// Note-on (channel 0, velocity 127), ticks of time, note-off (0x80, velocity 127).
SMF_API void smf_note(smf_writer *writer, uint8_t key, int32_t ticks);

// Results of the tempo operations.
enum {
    SMF_TEMPO_OK = 0,
    SMF_TEMPO_WRITE_FAILED = 1,
    SMF_TEMPO_OUT_OF_RANGE = 2,  // the file's tempo must be 1 to 16777215 microseconds
    SMF_TEMPO_BAD_TIME_BASE = 3, // a time base of 0 or below
};

// Writes the set-tempo meta event FF 51 03 tt tt tt with value in microseconds per quarter note.
SMF_API int smf_put_tempo(smf_writer *writer, int32_t value);

// Stores tempo (microseconds per caller's quarter note) and writes it scaled to the file's
// division: (tempo / time_base) * 480, dividing first, so 500000 at 480 gives 499680.
SMF_API int smf_set_tempo(smf_writer *writer, int32_t tempo);

// Stores the caller's ticks per quarter note and writes the tempo scaled to it:
// (tempo * 480) / ticks, multiplying first. A time base of 0 or below is refused and not stored.
SMF_API int smf_set_time_base(smf_writer *writer, int32_t ticks);

// Results of smf_sysex.
enum {
    SMF_SYSEX_OK = 0,
    SMF_SYSEX_NULL = 1,          // a null writer or message, or a writer with no song file
                                 // (a loaded song)
    SMF_SYSEX_BAD_LENGTH = 2,    // length below 2 (F0 F7 at least), or above SMF_MAX_DELTA + 1
                                 // (the bytes after F0 must fit a four-byte length)
    SMF_SYSEX_NO_START = 3,      // the first byte is not F0
    SMF_SYSEX_NO_END = 4,        // the last byte is not F7
    SMF_SYSEX_BAD_DATA = 5,      // a byte of 0x80 or above between F0 and F7
    SMF_SYSEX_BAD_DELTA = 6,     // pending_delta outside 0..SMF_MAX_DELTA
    SMF_SYSEX_WRITE_FAILED = 7,  // the file write came up short; nothing recorded, delta kept
    SMF_SYSEX_NO_MEMORY = 8,     // the record could not be allocated; nothing written
};

// A system exclusive message of any length, given as the length bytes a device receives:
// F0, data bytes, F7 (for example the GM System On F0 7E 7F 09 01 F7). Writes the pending delta
// and the file event F0 <length of the bytes after F0> <the bytes after F0, F7 included>, and
// records that event, so the player sends the message whole. Checks run in the order of the
// results above and the first that fails gives the result. A refusal writes nothing, a failure
// records nothing, and both leave pending_delta as it was.
SMF_API int smf_sysex(smf_writer *writer, const uint8_t *message, int32_t length);

#ifdef __cplusplus
}
#endif

#endif
