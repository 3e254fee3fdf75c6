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
    return smf::find_device_by_number_or_name(list ? &list->names : nullptr, wanted, id);
}
