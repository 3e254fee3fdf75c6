/*
 * Parses smfrec's arguments in one pass into the options struct. A flag that takes a value
 * consumes the next argument, and a word without a leading "-" becomes the output path. The checks
 * after the loop need the whole line to have been seen.
 */
#include "options.h"

#include "texts.h"

#include <cmath>
#include <cstdlib>

namespace {

// A positive decimal number and nothing else.
bool positive_number(const std::string &text, double *value)
{
    if (text.empty())
        return false;
    char *end = nullptr;
    // strtod must consume every character: "12s" stops at "s" and is refused, and "inf", "nan" and
    // 0 are refused as well.
    const double read = std::strtod(text.c_str(), &end);
    if (*end != '\0' || !std::isfinite(read) || read <= 0)
        return false;
    *value = read;
    return true;
}

}  // namespace

int parse_smfrec_options(const std::vector<std::string> &arguments, smfrec_options *options, std::string *error)
{
    for (size_t i = 0; i < arguments.size(); ++i) {
        const std::string &a = arguments[i];
        const bool takes_value = a == "-d" || a == "-t" || a == "--tempo" || a == "--play" || a == "-p";
        // The value check comes before the option is handled, so "-t" as the last argument is an
        // error rather than an index past the end.
        if (takes_value && i + 1 >= arguments.size()) {
            *error = text_with(TEXT_OPT_NEEDS_VALUE, a);
            return 2;
        }
        if (a == "-l" || a == "--list") {
            options->list = true;
        } else if (a == "-h" || a == "--help") {
            options->help = true;
        } else if (a == "-d") {
            options->source = arguments[++i];
        } else if (a == "-t") {
            if (!positive_number(arguments[++i], &options->seconds)) {
                *error = text_with(TEXT_OPT_BAD_SECONDS, arguments[i]);
                return 2;
            }
        } else if (a == "--tempo") {
            // The tempo must lie from 3.6 to 60000000 inclusive: "--tempo 3" is refused and "3.6"
            // is accepted.
            if (!positive_number(arguments[++i], &options->tempo) || options->tempo < 3.6 || options->tempo > 60000000) {
                *error = text_with(TEXT_OPT_BAD_TEMPO, arguments[i]);
                return 2;
            }
        } else if (a == "--keep-realtime") {
            options->keep_realtime = true;
        } else if (a == "--play") {
            options->song = arguments[++i];
        } else if (a == "-p") {
            options->output_device = arguments[++i];
        } else if (a == "--merge") {
            options->merge = true;
        } else if (a.size() > 1 && a[0] == '-') {
            *error = text_with(TEXT_OPT_UNKNOWN, a);
            return 2;
        } else if (options->path.empty()) {
            options->path = a;
        } else {
            *error = text_with(TEXT_OPT_TWO_FILES, a);
            return 2;
        }
    }
    // With -l or --help no file is needed, and the --merge check is skipped as well.
    if (options->list || options->help)
        return 0;
    if (options->path.empty()) {
        *error = text(TEXT_OPT_NO_FILE);
        return 2;
    }
    // --merge has nothing to merge without --play.
    if (options->merge && options->song.empty()) {
        *error = text(TEXT_OPT_MERGE_ALONE);
        return 2;
    }
    return 0;
}
