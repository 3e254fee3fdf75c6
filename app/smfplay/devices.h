// The MIDI output devices as smfplay shows and chooses them.
#ifndef APP_SMFPLAY_DEVICES_H
#define APP_SMFPLAY_DEVICES_H

#include <string>

#include "smf_player.h"

// Prints "  number: name" for each device.
void print_devices(const smf_device_list *list);

// The device -d names: a number as it is, or a name chosen among the devices. On failure prints
// why and the list of devices on standard error and returns false.
bool find_device(const std::string &wanted, unsigned *device_id);

// Says on standard error why the playback's device did not open, as far as the system tells.
void explain_open_failure(const smf_playback *playback);

#endif
