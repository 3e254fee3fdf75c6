/*
 * Picks a device from the names the system gives. A wanted name that is all digits is a device
 * number and skips the list. Otherwise an exact name match is tried first and then a substring
 * match that ignores letter case, and each counts only when exactly one name fits.
 */
#include "device_choice.h"

#include "smf_player.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

namespace smf {

namespace {

// Folds only ASCII capitals, so other bytes, including those of multibyte names, must match
// exactly.
char fold(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool contains_folded(const std::string &name, const std::string &part)
{
    auto same = [](char a, char b) { return fold(a) == fold(b); };
    return std::search(name.begin(), name.end(), part.begin(), part.end(), same) != name.end();
}

// The single name that matches, SMF_FIND_UNKNOWN for none, SMF_FIND_AMBIGUOUS for several.
template <typename Match>
int only_match(const std::vector<std::string> &names, Match matches, unsigned *index)
{
    // The second match returns at once, so index keeps the first match's position only when that
    // match turns out to be the single one.
    int found = 0;
    for (unsigned i = 0; i < names.size(); ++i) {
        if (matches(names[i])) {
            if (found++)
                return SMF_FIND_AMBIGUOUS;
            *index = i;
        }
    }
    return found ? SMF_FIND_CHOSEN : SMF_FIND_UNKNOWN;
}

}  // namespace

int choose_device(const std::vector<std::string> &names, const std::string &wanted, unsigned *index)
{
    int exact = only_match(names, [&](const std::string &name) { return name == wanted; }, index);
    // A chosen or ambiguous exact match decides the matter; for example, names "Synth" and "Synth
    // 2" with wanted "Synth" choose device 0 rather than being ambiguous by substring.
    if (exact != SMF_FIND_UNKNOWN)
        return exact;
    return only_match(names, [&](const std::string &name) { return contains_folded(name, wanted); }, index);
}

int find_device_by_number_or_name(const std::vector<std::string> *names, const char *wanted, unsigned *id)
{
    if (!wanted || !id)
        return SMF_FIND_UNKNOWN;
    // At most nine digits keeps the value below 1,000,000,000, within unsigned; an empty string is
    // not a number.
    if (*wanted && std::strspn(wanted, "0123456789") == std::strlen(wanted) && std::strlen(wanted) <= 9) {
        *id = static_cast<unsigned>(std::strtoul(wanted, nullptr, 10));
        return SMF_FIND_CHOSEN;
    }
    if (!names)
        return SMF_FIND_UNKNOWN;
    try {
        return choose_device(*names, wanted, id);
    } catch (const std::bad_alloc &) {
        return SMF_FIND_UNKNOWN;
    }
}

}  // namespace smf
