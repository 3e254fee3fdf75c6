// Text that comes from outside the program (a song's lyrics and texts, a file's name) made fit
// for a terminal: decoded into the program's own encoding (UTF-8; code page 932 on Windows) and
// with every control character shown as an escape, so that no byte of a file can move the
// cursor, change colours or set the window's title.
#ifndef APP_SMFPLAY_SHOWN_TEXT_H
#define APP_SMFPLAY_SHOWN_TEXT_H

#include <string>
#include <vector>

// How a song's texts are read: forced is the encoding --text-encoding names (empty: guessed).
struct text_decoder {
    std::string forced;
    std::string guessed;  // what guess_encoding chose for the song in hand
};

// True when the system can convert from the encoding named (iconv's names: UTF-8, CP932,
// SHIFT_JIS, ISO-8859-1, ...; on Windows the code pages of those names).
bool encoding_known(const std::string &name);

// The encoding of a song's texts, all of them looked at together (a single one can be valid in
// several): UTF-8 when they all are valid UTF-8, else CP932 when they all are, else ISO-8859-1,
// where every byte is a character.
std::string guess_encoding(const std::vector<std::string> &texts);

// bytes in the decoder's encoding (the forced one, else the guessed one) as the program writes
// its own texts; a byte that does not decode becomes U+FFFD (or '?'). Control characters are
// escaped as printable does.
std::string decode_text(const text_decoder &decoder, const std::string &bytes);

// Text already in the program's encoding with its control characters (C0, DEL, C1) shown as
// \xNN and every byte that is no character of the encoding as \xNN too: file names, device names.
std::string printable(const std::string &text);

#endif
