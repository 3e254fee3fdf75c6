// The chase: the song's state at a point, and the messages that bring a device to it.
#include "chase.h"

#include "event_bytes.h"

namespace smf {

// Rebuilds point from scratch. state follows every event before index; at_point follows the
// channel messages from index onward that share its time at; sysex lists the system exclusive
// events passed.
void chase_song_point(const timeline &line, size_t index, int64_t at, song_point *point)
{
    receiver_clear(&point->state);
    receiver_clear(&point->at_point);
    point->sysex.clear();
    const size_t count = line.events.size();
    // Stops at the first event at another time, so at_point holds only what the events due at the
    // point set; chase_stale leaves those values alone.
    for (size_t i = index; i < count && line.events[i].at == at; ++i) {
        const smf_event *event = line.events[i].event;
        if (event->status >= 0x80 && event->status < 0xF0) {
            const uint8_t bytes[3] = {event->status, event->data1, event->data2};
            receiver_follow(&point->at_point, bytes, 3);
        }
    }
    std::vector<uint8_t> message;
    // The bound on count keeps an index past the end from reading outside events.
    for (size_t i = 0; i < index && i < count; ++i) {
        const smf_event *event = line.events[i].event;
        uint8_t status = event->status;
        if (status >= 0x80 && status < 0xF0) {
            const uint8_t bytes[3] = {status, event->data1, event->data2};
            receiver_follow(&point->state, bytes, 3);
        } else if (status == 0xF0 || status == 0xF7) {
            point->sysex.push_back(event);
            sysex_body body;
            if (status == 0xF0 && sysex_body_of(event, &body)) {
                // message is reused: assign cuts it back to a lone F0 for each event.
                message.assign(1, 0xF0);
                for (uint32_t b = 0; b < body.count; ++b)
                    message.push_back(record_byte(event, body.first + b));
                receiver_follow(&point->state, message.data(), static_cast<uint32_t>(message.size()));
            }
        }
    }
}

namespace {

// Packs status and data into bytes for emit, sent with the length channel_message_length gives for
// that status.
struct emitter {
    chase_emit emit;
    void *context;

    void operator()(uint8_t status, uint8_t data1, uint8_t data2) const
    {
        const uint8_t bytes[3] = {status, data1, data2};
        emit(context, bytes, channel_message_length(status));
    }
    void controller(int channel, uint8_t number, int value) const
    {
        (*this)(static_cast<uint8_t>(0xB0 | channel), number, static_cast<uint8_t>(value));
    }
    // Selects p through NRPN (99/98) or RPN (101/100), MSB then LSB, then sends data entry MSB (6)
    // and LSB (38). A negative value leaves that data entry controller out.
    void parameter(int channel, const parameter_value &p, int value_msb, int value_lsb) const
    {
        controller(channel, p.registered ? 101 : 99, p.msb);
        controller(channel, p.registered ? 100 : 98, p.lsb);
        if (value_msb >= 0)
            controller(channel, 6, value_msb);
        if (value_lsb >= 0)
            controller(channel, 38, value_lsb);
    }
};

bool is_set(int value)
{
    return value != value_unset;
}

const parameter_value *find_parameter(const channel_state &c, const parameter_value &p)
{
    for (const parameter_value &q : c.parameters)
        if (q.registered == p.registered && q.msb == p.msb && q.lsb == p.lsb)
            return &q;
    return nullptr;
}

// A registered parameter's value on a freshly reset receiver (MSB, LSB); false for those with no
// known default (the non-registered ones are the instrument's own).
bool parameter_default(const parameter_value &p, int *value_msb, int *value_lsb)
{
    // Only registered parameters with MSB 0 have defaults here, and of those only LSB 0, 1 and 2.
    if (!p.registered || p.msb != 0)
        return false;
    switch (p.lsb) {
    case 0: *value_msb = 2; *value_lsb = 0; return true;    // pitch-bend range: 2 semitones
    case 1: *value_msb = 64; *value_lsb = 0; return true;   // fine tuning: centre
    case 2: *value_msb = 64; *value_lsb = value_unset; return true;  // coarse tuning: centre
    default: return false;
    }
}

// The parameters sent that the song does not set, and that have a default to go back to.
bool sets_parameter(const channel_state &c, const parameter_value &p)
{
    // A state counts as setting a parameter only when it holds a value for it, not merely a
    // selection of it.
    const parameter_value *own = find_parameter(c, p);
    return own && (is_set(own->value_msb) || is_set(own->value_lsb));
}

// Calls each with the default of every parameter that was sent with a value, is set neither before
// the point nor at it, and has a known default that differs. Example: pitch-bend range sent as
// 12/0 and never set by the song: each gets 2, 0.
template <typename Each>
void for_stale_parameters(const channel_state &sent, const channel_state &song, const channel_state &at_point, Each each)
{
    for (const parameter_value &p : sent.parameters) {
        if (!is_set(p.value_msb) && !is_set(p.value_lsb))
            continue;
        if (sets_parameter(song, p) || sets_parameter(at_point, p))
            continue;
        int value_msb, value_lsb;
        // Both halves are compared. Coarse tuning's default has an unset LSB, so one sent as MSB
        // 64 with no LSB is left as it is.
        if (parameter_default(p, &value_msb, &value_lsb) && (p.value_msb != value_msb || p.value_lsb != value_lsb))
            each(p, value_msb, value_lsb);
    }
}

}  // namespace

// Bit ch is set when chase_stale would send parameter resets on channel ch; those resets move that
// channel's parameter selection.
uint16_t stale_selection(const receiver_state &sent, const song_point &point)
{
    uint16_t channels = 0;
    for (int ch = 0; ch < 16; ++ch) {
        bool any = false;
        for_stale_parameters(sent.channels[ch], point.state.channels[ch], point.at_point.channels[ch],
                             [&](const parameter_value &, int, int) { any = true; });
        if (any)
            channels |= 1u << ch;
    }
    return channels;
}

// For each channel, sends what returns to its default anything the device was sent that the song
// neither sets before the point nor sets at it.
void chase_stale(const receiver_state &sent, const song_point &point, chase_emit emit, void *context)
{
    emitter out{emit, context};
    for (int ch = 0; ch < 16; ++ch) {
        const channel_state &was = sent.channels[ch];
        const channel_state &own = point.state.channels[ch];
        const channel_state &next = point.at_point.channels[ch];
        // When was.reset_first is set, Reset All Controllers (121) goes out before the individual
        // resets.
        if (was.reset_first)
            out.controller(ch, 121, 0);
        // A controller is stale when it was sent a non-default value that neither the song before
        // the point nor the point itself sets.
        auto stale = [&](uint8_t number) {
            int value = was.controller[number];
            return is_set(value) && !is_set(own.controller[number]) && !is_set(next.controller[number]) &&
                   value != controller_default(number);
        };
        // Bank select MSB and LSB (0, 32) go before the program change, so that program 0 is taken
        // from the default bank.
        for (uint8_t number : {0, 32})
            if (stale(number))
                out.controller(ch, number, controller_default(number));
        if (is_set(was.program) && was.program != 0 && !is_set(own.program) && !is_set(next.program))
            out(static_cast<uint8_t>(0xC0 | ch), 0, 0);
        for (int number = 0; number < 128; ++number)
            if (is_plain_controller(static_cast<uint8_t>(number)) && stale(static_cast<uint8_t>(number)))
                out.controller(ch, static_cast<uint8_t>(number), controller_default(static_cast<uint8_t>(number)));
        for_stale_parameters(was, own, next, [&](const parameter_value &p, int value_msb, int value_lsb) {
            out.parameter(ch, p, value_msb, value_lsb);
        });
        // Bend goes back to bend_centre, split into its low 7 bits and then its high bits.
        if (is_set(was.bend) && was.bend != bend_centre && !is_set(own.bend) && !is_set(next.bend))
            out(static_cast<uint8_t>(0xE0 | ch), bend_centre & 0x7F, bend_centre >> 7);
    }
}

// For each channel, sends the song's state in this order: bank and program, bank controllers not
// already sent with the program, plain controllers, parameters with their values, the parameter
// selection, and bend.
void chase_song(const receiver_state &song, uint16_t restore_selection, chase_emit emit, void *context)
{
    emitter out{emit, context};
    for (int ch = 0; ch < 16; ++ch) {
        const channel_state &c = song.channels[ch];
        // Bank select goes just before its program change, with the bank values stored for that
        // program, so the program is taken from that bank.
        if (is_set(c.program)) {
            for (int i = 0; i < 2; ++i)
                if (is_set(c.program_bank[i]))
                    out.controller(ch, i == 0 ? 0 : 32, c.program_bank[i]);
            out(static_cast<uint8_t>(0xC0 | ch), static_cast<uint8_t>(c.program), 0);
        }
        for (int i = 0; i < 2; ++i) {
            int number = i == 0 ? 0 : 32;
            // The bank controllers are sent again only where they differ from the bank sent with
            // the program, as after a bank select that no program change followed.
            if (is_set(c.controller[number]) && (!is_set(c.program) || c.controller[number] != c.program_bank[i]))
                out.controller(ch, static_cast<uint8_t>(number), c.controller[number]);
        }
        for (int number = 0; number < 128; ++number)
            if (is_plain_controller(static_cast<uint8_t>(number)) && is_set(c.controller[number]))
                out.controller(ch, static_cast<uint8_t>(number), c.controller[number]);
        for (const parameter_value &p : c.parameters)
            if (is_set(p.value_msb) || is_set(p.value_lsb))
                out.parameter(ch, p, p.value_msb, p.value_lsb);
        // The selection last, the family selected last after the other, so that data entry after
        // the point goes where the song meant it to.
        bool moved = !c.parameters.empty() || (restore_selection >> ch & 1) != 0;
        bool any_selected = false;
        for (int number : {98, 99, 100, 101})
            any_selected = any_selected || is_set(c.controller[number]);
        if (any_selected || moved) {
            int first = c.selected == 2 ? 101 : 99;  // the family not selected last goes first
            // With c.selected equal to 2, RPN (101/100) is sent first and NRPN (99/98) last;
            // otherwise NRPN goes first.
            for (int pair : {first, first == 101 ? 99 : 101}) {
                int msb = c.controller[pair], lsb = c.controller[pair - 1];
                bool family_set = is_set(msb) || is_set(lsb);
                // A family the song never selected is skipped, except RPN when the selection was
                // moved. RPN is then set to 127/127, the null parameter, so that stray data entry
                // changes nothing.
                if (!family_set && !(pair == 101 && moved))
                    continue;
                out.controller(ch, static_cast<uint8_t>(pair), is_set(msb) ? msb : 127);
                out.controller(ch, static_cast<uint8_t>(pair - 1), is_set(lsb) ? lsb : 127);
            }
        }
        // Bend goes last as two 7-bit data bytes: 8192 goes out as 0x00, 0x40.
        if (is_set(c.bend))
            out(static_cast<uint8_t>(0xE0 | ch), static_cast<uint8_t>(c.bend & 0x7F), static_cast<uint8_t>(c.bend >> 7));
    }
}

}  // namespace smf
