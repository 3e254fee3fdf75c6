// How a long system exclusive message is handed to the ALSA sequencer: as consecutive pieces,
// each a sequencer event of its own, paced no faster than a MIDI cable carries them.
//
// The sequencer copies a message event into the receiving client's pool of cells and drops it,
// or refuses it, when it does not fit there (a few kilobytes by default), and a hardware port
// overruns its output buffer (4 KB by default) when a long message arrives faster than the
// cable sends it. ALSA's own conversion of a byte stream into events cuts messages into
// 256-byte events, so every ALSA receiver already takes a message in pieces of that size; the
// bytes of the pieces, in order, are the message.
#ifndef PLATFORM_BACKENDS_PORTS_SYSEX_PIECES_H
#define PLATFORM_BACKENDS_PORTS_SYSEX_PIECES_H

#include <cstddef>
#include <cstdint>

namespace smf {

// The largest piece, in bytes.
constexpr size_t alsa_sysex_piece = 256;

// Bytes that may go out at once before pacing starts: a quarter of a hardware port's default
// output buffer, and 40 cells of a receiver's pool.
constexpr size_t alsa_sysex_head_start = 1024;

struct byte_span {
    size_t offset;
    size_t count;
};

// How many pieces of at most most bytes (most > 0) length bytes take; 0 for none.
size_t piece_count(size_t length, size_t most);

// Piece index (below piece_count) of length bytes: consecutive, in order, the last one the
// shorter; together they cover the bytes exactly once.
byte_span piece_at(size_t length, size_t most, size_t index);

// When the piece starting at offset may be sent, in microseconds after the first piece: at
// once within the head start, then as a 31,250 baud cable (320 microseconds a byte) would
// have carried the bytes beyond it.
uint64_t piece_due_us(size_t offset);

}  // namespace smf

#endif
