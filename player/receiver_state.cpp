// Following messages as a General MIDI receiver does.
#include "receiver_state.h"

#include <algorithm>

namespace smf {

int16_t controller_default(uint8_t number)
{
    switch (number) {
    case 7: return volume_default;
    case 8: case 10: return 64;  // balance and pan in the middle
    case 11: return 127;         // expression full
    case 91: return 40;          // reverb send, as General MIDI 2 receivers start
    case 98: case 99: case 100: case 101: return 127;  // no parameter selected
    default: return 0;
    }
}

bool is_plain_controller(uint8_t number)
{
    switch (number) {
    case 0: case 32:                      // bank select: with the program
    case 6: case 38: case 96: case 97:    // data entry: into the parameters
    case 98: case 99: case 100: case 101: // the selection: restored after the parameters
        return false;
    default:
        return number < 120;              // 120-127 are channel mode messages
    }
}

namespace {

void channel_clear(channel_state *c)
{
    std::fill(std::begin(c->controller), std::end(c->controller), value_unset);
    c->program = value_unset;
    c->program_bank[0] = c->program_bank[1] = value_unset;
    c->bend = value_unset;
    c->selected = 0;
    c->reset_first = false;
    c->parameters.clear();
}

// Reset All Controllers, as General MIDI's recommended practice has it: modulation, expression,
// the pedals, pitch bend and the parameter selection go back; volume, pan, bank and program stay.
void reset_all_controllers(channel_state *c)
{
    for (uint8_t number : {1, 11, 64, 65, 66, 67, 98, 99, 100, 101})
        c->controller[number] = controller_default(number);
    c->bend = bend_centre;
    c->selected = 0;
}

parameter_value *selected_parameter(channel_state *c)
{
    if (c->selected == 0)
        return nullptr;
    bool registered = c->selected == 1;
    int16_t msb = c->controller[registered ? 101 : 99];
    int16_t lsb = c->controller[registered ? 100 : 98];
    if (msb < 0 || lsb < 0 || (registered && msb == 127 && lsb == 127))
        return nullptr;  // no parameter, or the null one
    for (parameter_value &p : c->parameters)
        if (p.registered == registered && p.msb == msb && p.lsb == lsb)
            return &p;
    parameter_value added;
    added.registered = registered;
    added.msb = static_cast<uint8_t>(msb);
    added.lsb = static_cast<uint8_t>(lsb);
    c->parameters.push_back(added);
    return &c->parameters.back();
}

void follow_controller(channel_state *c, uint8_t number, uint8_t value)
{
    switch (number) {
    case 6: case 38: {
        if (parameter_value *p = selected_parameter(c))
            (number == 6 ? p->value_msb : p->value_lsb) = value;
        return;
    }
    case 96: case 97: {  // data increment and decrement step the parameter's coarse value
        parameter_value *p = selected_parameter(c);
        if (!p)
            return;
        int v = p->value_msb < 0 ? 0 : p->value_msb;
        v = number == 96 ? std::min(v + 1, 127) : std::max(v - 1, 0);
        p->value_msb = static_cast<int16_t>(v);
        return;
    }
    case 99: case 98: c->selected = 2; break;
    case 101: case 100: c->selected = 1; break;
    case 121: reset_all_controllers(c); return;
    default: break;
    }
    if (number < 120)
        c->controller[number] = value;
}

}  // namespace

void receiver_clear(receiver_state *state)
{
    for (channel_state &c : state->channels)
        channel_clear(&c);
}

void receiver_unknown(receiver_state *state)
{
    for (channel_state &c : state->channels) {
        channel_clear(&c);
        c.reset_first = true;
        // Beyond what Reset All Controllers puts back: bank, volume, pan and the effect sends
        // songs set most.
        for (uint8_t number : {0, 7, 10, 32, 91, 93})
            c.controller[number] = value_unknown;
        c.program = value_unknown;
        parameter_value range;  // pitch-bend range: not reset by Reset All Controllers
        range.registered = true;
        range.msb = range.lsb = 0;
        range.value_msb = range.value_lsb = value_unknown;
        c.parameters.push_back(range);
    }
}

bool is_system_reset(const uint8_t *b, uint32_t n)
{
    if (n < 5 || b[0] != 0xF0)
        return false;
    // General MIDI 1 and 2 on, and off: F0 7E <device> 09 01|02|03 F7 (a receiver takes it
    // without its F7 too).
    if ((n == 5 || (n == 6 && b[5] == 0xF7)) && b[1] == 0x7E && b[3] == 0x09 && b[4] >= 0x01 && b[4] <= 0x03)
        return true;
    // GS reset: F0 41 <device> 42 12 40 00 7F 00 41 F7.
    static const uint8_t gs[] = {0x42, 0x12, 0x40, 0x00, 0x7F, 0x00, 0x41, 0xF7};
    if (n == 11 && b[1] == 0x41 && std::equal(std::begin(gs), std::end(gs), b + 3))
        return true;
    // XG system on: F0 43 1n 4C 00 00 7E 00 F7.
    static const uint8_t xg[] = {0x4C, 0x00, 0x00, 0x7E, 0x00, 0xF7};
    return n == 9 && b[1] == 0x43 && (b[2] & 0xF0) == 0x10 && std::equal(std::begin(xg), std::end(xg), b + 3);
}

void receiver_follow(receiver_state *state, const uint8_t *b, uint32_t length)
{
    if (length == 0)
        return;
    if (b[0] == 0xF0) {
        if (is_system_reset(b, length))
            receiver_clear(state);
        return;
    }
    if (b[0] < 0x80 || b[0] >= 0xF0 || length < 2)
        return;
    channel_state *c = &state->channels[b[0] & 0x0F];
    uint8_t data1 = b[1] & 0x7F;
    uint8_t data2 = length > 2 ? (b[2] & 0x7F) : 0;
    switch (b[0] & 0xF0) {
    case 0xB0:
        follow_controller(c, data1, data2);
        break;
    case 0xC0:
        c->program = data1;
        c->program_bank[0] = c->controller[0];
        c->program_bank[1] = c->controller[32];
        break;
    case 0xE0:
        c->bend = data1 | data2 << 7;
        break;
    default:
        break;
    }
}

}  // namespace smf
