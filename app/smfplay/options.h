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
    int transpose = 0;               // --transpose: semitones, -24 to 24
    unsigned channel_mask = 0xFFFF;  // --mute, --solo: bit c for channel c + 1 sounding
    bool ab = false;                 // --ab: a section of the first file, from ab_a to ab_b seconds
    double ab_a = 0.0, ab_b = 0.0;
    int count_in = 0;                // --count-in: clicks before each pass, 0 to 32
    double tempo_step = 0.0;         // --tempo-step: added to the tempo scale a pass, 0 to 4
    double tempo_max = 4.0;          // --tempo-max: the scale the steps stop at, 0.25 to 4
    double gain = -1.0;              // --gain: device 0's gain, 0 to 10; below 0: its own
    int volume = 100;                // --volume: percent of every volume controller, 0 to 200
    std::string render;              // --render: device 0 into a file of the extension's format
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

// A list of MIDI channels: numbers 1 to 16 and ranges ("1-4"), separated by commas; bit c of
// *mask for channel c + 1. False for anything else (channel 0 or 17, an empty item, 4-1).
bool parse_channels(const std::string &text, unsigned *mask);

// A device number: decimal digits only.
bool parse_device_number(const std::string &text, unsigned *number);

// The usage text, for --help and after a bad usage.
const char *usage_text();

#endif
