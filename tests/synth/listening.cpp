/*
 * Runs outside audio tools through the shell and turns their printed reports into numbers the
 * synth tests compare. command_output is the one way out. Every command is quoted for sh, given no
 * input and stopped after 60 seconds. Only standard output comes back, so callers redirect
 * standard error where they need it. Failures show as empty results or -1, not exceptions.
 */
#include "listening.h"

#include <cstdio>
#include <sstream>
#include <stdexcept>

namespace {

std::string quoted(const std::string &text)
{
    // Single quotes for sh, where nothing is special; each quote inside closes the quoting, adds
    // an escaped quote and reopens, so it's becomes 'it'\''s'.
    std::string out = "'";
    for (char c : text)
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

// The number after "label" in sox's stat report, which it prints on standard error.
double stat_field(const std::string &report, const std::string &label)
{
    size_t at = report.find(label);
    // -1 marks a missing or unreadable field; neither an RMS nor a length can be negative.
    if (at == std::string::npos)
        return -1;
    at = report.find(':', at);
    if (at == std::string::npos)
        return -1;
    try {
        // stod skips the spaces after the colon and stops at the first character that cannot be
        // part of the number.
        return std::stod(report.substr(at + 1));
    } catch (const std::exception &) {
        return -1;
    }
}

}  // namespace

std::string command_output(const std::string &command)
{
    std::string output;
    // Running under sh -c lets the command use redirections and &&; if a tool hangs, timeout ends
    // it and the output read so far is kept.
    std::FILE *pipe = popen(("timeout 60 sh -c " + quoted(command) + " </dev/null").c_str(), "r");
    if (!pipe)
        return output;
    char buffer[4096];
    size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
        output.append(buffer, got);
    pclose(pipe);
    return output;
}

// aubionotes prints one line per note, "pitch onset offset" in seconds, among lines holding a
// single time; only the three-field lines are notes.
std::vector<int> heard_pitches(const std::string &wav)
{
    std::vector<int> pitches;
    std::istringstream lines(command_output("aubionotes -i " + quoted(wav) + " 2>/dev/null"));
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        double pitch, onset, offset;
        if (fields >> pitch >> onset >> offset)
            pitches.push_back(static_cast<int>(pitch + 0.5));
    }
    return pitches;
}

std::vector<double> heard_onsets_ms(const std::string &wav)
{
    std::vector<double> onsets;
    std::istringstream lines(command_output("aubioonset -i " + quoted(wav) + " -T ms 2>/dev/null"));
    double ms;
    while (lines >> ms)
        onsets.push_back(ms);
    return onsets;
}

double rms_between(const std::string &wav, double from_ms, double to_ms)
{
    char range[64];
    // trim takes a start and a duration in seconds; a window from 100 to 300 ms becomes trim 0.100
    // 0.200.
    std::snprintf(range, sizeof range, " trim %.3f %.3f", from_ms / 1000, (to_ms - from_ms) / 1000);
    // stat writes its report on standard error, hence 2>&1.
    std::string report = command_output("sox " + quoted(wav) + " -n" + range + " stat 2>&1");
    return stat_field(report, "RMS     amplitude");
}

double length_ms(const std::string &wav)
{
    std::string report = command_output("sox " + quoted(wav) + " -n stat 2>&1");
    double seconds = stat_field(report, "Length (seconds)");
    // Seconds become milliseconds, and -1 stays the failure mark.
    return seconds < 0 ? -1 : seconds * 1000;
}
