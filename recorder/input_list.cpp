// The public list of MIDI inputs, and an input chosen as an output is.
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "device_choice.h"
#include "input.h"
#include "smf_player.h"
#include "smf_recorder.h"

struct smf_input_list {
    std::vector<std::string> names;
};

smf_input_list *smf_inputs(void)
{
    try {
        smf_input_list *list = new smf_input_list;
        list->names = smf::input_names();
        return list;
    } catch (const std::bad_alloc &) {
        return nullptr;
    }
}

unsigned smf_input_count(const smf_input_list *list)
{
    return list ? static_cast<unsigned>(list->names.size()) : 0;
}

const char *smf_input_name(const smf_input_list *list, unsigned id)
{
    return list && id < list->names.size() ? list->names[id].c_str() : nullptr;
}

void smf_inputs_free(smf_input_list *list)
{
    delete list;
}

int smf_input_find(const smf_input_list *list, const char *wanted, unsigned *id)
{
    if (!wanted || !id)
        return SMF_FIND_UNKNOWN;
    // A number is a number before it is a name, as for outputs.
    if (*wanted && std::strspn(wanted, "0123456789") == std::strlen(wanted) && std::strlen(wanted) <= 9) {
        *id = static_cast<unsigned>(std::strtoul(wanted, nullptr, 10));
        return SMF_FIND_CHOSEN;
    }
    if (!list)
        return SMF_FIND_UNKNOWN;
    try {
        return smf::choose_device(list->names, wanted, id);
    } catch (const std::bad_alloc &) {
        return SMF_FIND_UNKNOWN;
    }
}
