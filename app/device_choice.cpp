/*
 * Picks a device index by name in two passes: an exact match first, and only when no name equals
 * the wanted text, a substring match ignoring ASCII case. Each pass must find exactly one name, or
 * it reports none or several.
 */
#include "device_choice.h"

#include <algorithm>

namespace {

char fold(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool contains_folded(const std::string &name, const std::string &part)
{
    auto same = [](char a, char b) { return fold(a) == fold(b); };
    return std::search(name.begin(), name.end(), part.begin(), part.end(), same) != name.end();
}

// The single name that matches, DEVICE_UNKNOWN for none, DEVICE_AMBIGUOUS for several.
template <typename Match>
int only_match(const std::vector<std::string> &names, Match matches, unsigned *index)
{
    int found = 0;
    for (unsigned i = 0; i < names.size(); ++i) {
        if (matches(names[i])) {
            // A second match returns at once, so *index keeps the first match's number even when
            // the result is DEVICE_AMBIGUOUS.
            if (found++)
                return DEVICE_AMBIGUOUS;
            *index = i;
        }
    }
    return found ? DEVICE_CHOSEN : DEVICE_UNKNOWN;
}

}  // namespace

int choose_device(const std::vector<std::string> &names, const std::string &wanted, unsigned *index)
{
    int exact = only_match(names, [&](const std::string &name) { return name == wanted; }, index);
    if (exact != DEVICE_UNKNOWN)
        return exact;
    return only_match(names, [&](const std::string &name) { return contains_folded(name, wanted); }, index);
}
