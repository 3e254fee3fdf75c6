// The command line of smfplay: what it is asked to do, or why the asking is wrong.
#ifndef APP_SMFPLAY_OPTIONS_H
#define APP_SMFPLAY_OPTIONS_H

#include <string>
#include <vector>

struct smfplay_options {
    std::vector<std::string> files;  // played in this order
    bool list = false;               // -l: list the devices and end
    bool help = false;               // --help
    bool version = false;            // --version
    std::string device = "0";        // -d: a device number or (part of) a name
    double start = 0.0;              // -s: seconds into the first file
    std::string wav;                 // --wav: render device 0 into this file
    std::string soundfont;           // --soundfont: for device 0
    double wav_limit = 4 * 60 * 60;  // --wav-limit: the longest song rendered into a WAV file, seconds
    double tempo = 1.0;              // --tempo: the tempo scale, 0.25 to 4.0
    int loops = 1;                   // --loop: times each song is played; 0: until stopped
    bool lyrics = false;             // --lyrics: lyric and text events printed as they are played
    std::string text_encoding;       // --text-encoding: the songs' texts' encoding; empty: guessed
};

enum {
    OPTIONS_OK = 0,
    OPTIONS_BAD = 2,  // the usage is wrong: *error says how; the program's exit status
};

// Reads the arguments after the program's name. On OPTIONS_BAD *error holds a one-line reason.
int parse_options(const std::vector<std::string> &arguments, smfplay_options *options, std::string *error);

// A start position: seconds ("75", "1.5"), m:ss ("1:15", "1:15.5") or h:mm:ss ("1:02:05"), two
// digits before any decimal point in every part after the first. False for anything else, a
// negative one included.
bool parse_start(const std::string &text, double *seconds);

// A device number: decimal digits only.
bool parse_device_number(const std::string &text, unsigned *number);

// The usage text, for --help and after a bad usage.
const char *usage_text();

#endif
