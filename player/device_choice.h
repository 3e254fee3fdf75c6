// Choosing a MIDI output device by name, among the names the system gives its devices.
#ifndef PLAYER_DEVICE_CHOICE_H
#define PLAYER_DEVICE_CHOICE_H

#include <string>
#include <vector>

namespace smf {

// The device called wanted (SMF_FIND_* of smf_player.h): the one whose name is exactly wanted, otherwise the only one whose
// name contains wanted ignoring the case of ASCII letters. names[i] is device i's name.
int choose_device(const std::vector<std::string> &names, const std::string &wanted, unsigned *index);

}  // namespace smf

#endif
