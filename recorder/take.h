// What one recording kept: every whole message with its stamp, in the order it came, and what
// is still held (notes sounding, pedals down) so that the end of the take can let go of them.
// Filled on the recorder's own thread, never on the input's.
#ifndef RECORDER_TAKE_H
#define RECORDER_TAKE_H

#include <cstddef>
#include <cstdint>
#include <vector>

#include "midi_stream.h"

namespace smf {

struct kept_message {
    uint64_t stamp_us;  // on the input's clock; never below the one before it
    size_t offset;      // its bytes in take::bytes
    uint32_t length;
};

class take final : public message_sink {
public:
    bool keep_realtime = false;

    std::vector<kept_message> messages;
    std::vector<uint8_t> bytes;
    uint64_t broken_sysex = 0;   // system exclusive messages that did not come whole
    int last_note = -1;          // the key of the last note-on, -1 before any
    int last_channel = 0;

    void on_short(uint64_t stamp_us, const uint8_t *data, uint32_t length) override;
    void on_sysex(uint64_t stamp_us, const uint8_t *data, size_t length) override;
    void on_realtime(uint64_t stamp_us, uint8_t byte) override;
    void on_broken_sysex() override { ++broken_sysex; }

    // At the take's end (stop_us): a note-off for every note still sounding and every pedal
    // still down lifted (sustain, sostenuto, soft), in channel order.
    void end_at(uint64_t stop_us);

    // The pedals let go of at the end.
    static constexpr uint8_t pedals[3] = {64, 66, 67};

private:
    void keep(uint64_t stamp_us, const uint8_t *data, size_t length);
    void follow(const uint8_t *data, uint32_t length);

    bool sounding[16][128] = {};
    bool pedal_down[16][3] = {};
};

}  // namespace smf

#endif
