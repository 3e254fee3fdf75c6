// Choosing a MIDI output device by name, among the names the system gives its devices.
#ifndef PLAYER_DEVICE_CHOICE_H
#define PLAYER_DEVICE_CHOICE_H

#include <string>
#include <vector>

namespace smf {

// The device called wanted (SMF_FIND_* of smf_player.h): the one whose name is exactly wanted, otherwise the only one whose
// name contains wanted ignoring the case of ASCII letters. names[i] is device i's name.
int choose_device(const std::vector<std::string> &names, const std::string &wanted, unsigned *index);

// As smfplay's -d and smfrec's -d take it: a number (digits only) is that device whether the list
// has it or not, before it is a name (a port called "port-0:in" must not take device 0); else
// choose_device among names (null: no list). SMF_FIND_UNKNOWN for a null wanted or id.
int find_device_by_number_or_name(const std::vector<std::string> *names, const char *wanted, unsigned *id);

}  // namespace smf

#endif
