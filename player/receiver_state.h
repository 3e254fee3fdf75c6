// What a General MIDI receiver holds after the messages it was sent: per channel every
// controller, the program with the bank chosen for it, the pitch bend and the registered and
// non-registered parameters with the selection. The chase compares two of these: the song's own
// at a point, and what the device has been sent.
#ifndef PLAYER_RECEIVER_STATE_H
#define PLAYER_RECEIVER_STATE_H

#include <cstdint>
#include <vector>

namespace smf {

constexpr int16_t value_unset = -1;    // the message was never sent: the receiver's default
constexpr int16_t value_unknown = -2;  // something was sent before we knew: any value

// One registered (RPN) or non-registered (NRPN) parameter's value, set by data entry.
struct parameter_value {
    bool registered;
    uint8_t msb, lsb;             // the parameter's number
    int16_t value_msb = value_unset;
    int16_t value_lsb = value_unset;
};

struct channel_state {
    int16_t controller[128];      // includes the bank select (0, 32) and the selection (98-101)
    int16_t program;
    int16_t program_bank[2];      // the bank select (MSB, LSB) in force when the program was chosen
    int32_t bend;                 // 0 to 16383
    int8_t selected;              // the family selected last: 0 none, 1 RPN, 2 NRPN
    bool reset_first;             // its state is unknown: Reset All Controllers goes first
    std::vector<parameter_value> parameters;  // in the order they were first set
};

struct receiver_state {
    channel_state channels[16];
};

// Every channel as a freshly reset receiver has it: nothing set.
void receiver_clear(receiver_state *state);
// Every channel in a state nobody knows (another program or song played on the device): each value
// the defaults cover counts as set to something else.
void receiver_unknown(receiver_state *state);

// Follows a message: a channel message of up to three bytes, or a system exclusive message whole
// (F0 ... F7), of which the General MIDI, GS and XG resets clear every channel. Notes and
// pressure change nothing here.
void receiver_follow(receiver_state *state, const uint8_t *bytes, uint32_t length);

// Whether a system exclusive message is a General MIDI (1 or 2), GS or XG reset.
bool is_system_reset(const uint8_t *bytes, uint32_t length);

// A controller's value after Reset All Controllers or a system reset, and whether the chase keeps
// it (bank select, data entry and selection go with the program and the parameters; channel mode
// messages are actions, not state).
int16_t controller_default(uint8_t number);
bool is_plain_controller(uint8_t number);

constexpr int32_t bend_centre = 8192;
constexpr int16_t volume_default = 100;

}  // namespace smf

#endif
