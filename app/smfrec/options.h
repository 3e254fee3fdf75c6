// The command line of smfrec: what it is asked to do, or why the asking is wrong.
#ifndef APP_SMFREC_OPTIONS_H
#define APP_SMFREC_OPTIONS_H

#include <string>
#include <vector>

struct smfrec_options {
    bool list = false;          // -l: list the inputs and end
    bool help = false;          // --help
    std::string source;         // -d: an input number or (part of) a name; empty: a port of our own
    double seconds = 0;         // -t: the take's length; 0: until Ctrl+C
    double tempo = 120;         // --tempo: quarter notes a minute
    bool keep_realtime = false; // --keep-realtime
    std::string song;           // --play: a song played while recording
    std::string output_device = "0";  // -p: where the song plays
    bool merge = false;         // --merge: the song's tracks and the take, format 1
    std::string path;           // the file written
};

// Reads the arguments after the program's name: 0, or 2 (the usage is wrong) with *error saying how.
int parse_smfrec_options(const std::vector<std::string> &arguments, smfrec_options *options, std::string *error);

#endif
