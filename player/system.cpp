// What programs reach of the platform through the public API: the device list, interrupts and
// the console.
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "console.h"
#include "device_choice.h"
#include "devices.h"
#include "smf_player.h"
#include "stop.h"

// The device names, filled once by smf_devices and not changed afterwards.
struct smf_device_list {
    std::vector<std::string> names;
};

smf_device_list *smf_devices(void)
{
    try {
        // Running out of memory here or while copying the names gives null rather than an
        // exception.
        smf_device_list *list = new smf_device_list;
        list->names = smf::device_names();
        return list;
    } catch (const std::bad_alloc &) {
        return nullptr;
    }
}

unsigned smf_device_count(const smf_device_list *list)
{
    return list ? static_cast<unsigned>(list->names.size()) : 0;
}

const char *smf_device_name(const smf_device_list *list, unsigned id)
{
    // An id at or past the count gives null; a returned name stays valid until the list is freed.
    return list && id < list->names.size() ? list->names[id].c_str() : nullptr;
}

void smf_devices_free(smf_device_list *list)
{
    delete list;
}

int smf_device_find(const smf_device_list *list, const char *wanted, unsigned *id)
{
    // A null list reaches the finder as a null name vector.
    return smf::find_device_by_number_or_name(list ? &list->names : nullptr, wanted, id);
}

void smf_catch_interrupts(void)
{
    smf::catch_interrupts();
}

int smf_interrupted(void)
{
    // Folded to exactly 1 or 0.
    return smf::interrupt_caught() ? 1 : 0;
}

void smf_release_interrupts(void)
{
    smf::release_interrupts();
}

void smf_finish_interrupt(void)
{
    smf::finish_interrupt();
}

void smf_console_setup(void)
{
    smf::console_setup();
}
