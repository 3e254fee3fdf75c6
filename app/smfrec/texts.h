// Every text smfrec shows, in one table: Japanese, the program's own language (code page 932 on
// Windows). A translation layer takes them from here.
#ifndef APP_SMFREC_TEXTS_H
#define APP_SMFREC_TEXTS_H

enum smfrec_text {
    TEXT_USAGE,
    TEXT_NO_INPUTS,
    TEXT_INPUTS_HEADING,
    TEXT_INPUT_UNKNOWN,
    TEXT_INPUT_AMBIGUOUS,
    TEXT_OUTPUT_UNKNOWN,
    TEXT_OUTPUT_AMBIGUOUS,
    TEXT_INPUT_NOT_OPENED,
    TEXT_NO_OWN_PORT,
    TEXT_NO_OWN_PORT_HERE,
    TEXT_WAITING_ON_PORT,
    TEXT_RECORDING_FROM,
    TEXT_STATUS_LINE,
    TEXT_NO_NOTE_YET,
    TEXT_SOURCE_GONE,
    TEXT_OVERFLOW,
    TEXT_BROKEN_SYSEX,
    TEXT_SAVED,
    TEXT_SAVE_FAILED,
    TEXT_SONG_NOT_MERGED,
    TEXT_PLAY_FAILED,
    TEXT_PLAYING,
    TEXT_NO_MEMORY,
    TEXT_OPT_NEEDS_VALUE,
    TEXT_OPT_BAD_SECONDS,
    TEXT_OPT_BAD_TEMPO,
    TEXT_OPT_UNKNOWN,
    TEXT_OPT_TWO_FILES,
    TEXT_OPT_NO_FILE,
    TEXT_OPT_MERGE_ALONE,
    TEXT_COUNT,
};

#include <string>

// The text, a printf format where it takes values.
const char *text(smfrec_text which);

// The text with its one %s filled in.
std::string text_with(smfrec_text which, const std::string &value);

#endif
