// Hearing a WAV file with tools nobody here wrote: aubio for pitches and onsets, sox for levels.
#ifndef TESTS_SYNTH_LISTENING_H
#define TESTS_SYNTH_LISTENING_H

#include <string>
#include <vector>

// The output of a shell command (standard output only), run under a time limit.
std::string command_output(const std::string &command);

// The MIDI pitches aubionotes hears, in order.
std::vector<int> heard_pitches(const std::string &wav);

// The onsets aubioonset finds, in milliseconds from the start of the file.
std::vector<double> heard_onsets_ms(const std::string &wav);

// The RMS amplitude sox measures between two moments (milliseconds from the start); -1 when
// sox gives none.
double rms_between(const std::string &wav, double from_ms, double to_ms);

// The file's length in milliseconds as sox reads it; -1 when sox cannot read it.
double length_ms(const std::string &wav);

#endif
