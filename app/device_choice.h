// Choosing a MIDI output device by name, among the names the system gives its devices.
#ifndef APP_DEVICE_CHOICE_H
#define APP_DEVICE_CHOICE_H

#include <string>
#include <vector>

enum {
    DEVICE_CHOSEN = 0,     // *index is the device
    DEVICE_UNKNOWN = 1,    // no name equals wanted or contains it
    DEVICE_AMBIGUOUS = 2,  // several names equal wanted, or none does and several contain it
};

// The device called wanted: the one whose name is exactly wanted, otherwise the only one whose
// name contains wanted ignoring the case of ASCII letters. names[i] is device i's name.
int choose_device(const std::vector<std::string> &names, const std::string &wanted, unsigned *index);

#endif
