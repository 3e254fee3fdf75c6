#include "device_choice.h"

#include "smf_player.h"

#include <algorithm>

namespace smf {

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

// The single name that matches, SMF_FIND_UNKNOWN for none, SMF_FIND_AMBIGUOUS for several.
template <typename Match>
int only_match(const std::vector<std::string> &names, Match matches, unsigned *index)
{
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
    if (exact != SMF_FIND_UNKNOWN)
        return exact;
    return only_match(names, [&](const std::string &name) { return contains_folded(name, wanted); }, index);
}

}  // namespace smf
