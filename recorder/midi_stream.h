// Bytes from an input, as they come in packets, into whole messages: running status (a data byte
// after a channel message repeats its status), real-time bytes (clock, active sensing...) that
// may fall anywhere, even inside another message, and a system exclusive message split across
// any number of packets. A message takes the stamp of the packet its first byte came in.
#ifndef RECORDER_MIDI_STREAM_H
#define RECORDER_MIDI_STREAM_H

#include <cstddef>
#include <cstdint>
#include <vector>

namespace smf {

// Where the whole messages go.
struct message_sink {
    virtual ~message_sink() = default;
    // A channel message (two or three bytes) or a system common one (one to three bytes).
    virtual void on_short(uint64_t stamp_us, const uint8_t *bytes, uint32_t length) = 0;
    // A system exclusive message whole, F0 to F7.
    virtual void on_sysex(uint64_t stamp_us, const uint8_t *bytes, size_t length) = 0;
    // One real-time byte (0xF8 to 0xFF).
    virtual void on_realtime(uint64_t stamp_us, uint8_t byte) = 0;
    // A system exclusive message that did not come whole (another status cut it, bytes were lost
    // before its end, or it grew past the longest kept): nothing of it is kept.
    virtual void on_broken_sysex() = 0;
};

class midi_stream {
public:
    // A system exclusive message longer than this is given up as broken (memory stays bounded).
    static constexpr size_t longest_sysex = 1 << 20;

    void feed(const uint8_t *bytes, size_t length, uint64_t stamp_us, message_sink &sink);

    // Bytes were lost before the next packet: a message under way is given up, and so is the
    // running status (the lost bytes may have changed it).
    void lose(message_sink &sink);

private:
    void begin_status(uint8_t status, uint64_t stamp_us, message_sink &sink);
    void end_sysex_broken(message_sink &sink);

    uint8_t running = 0;       // the last channel status, for running status; 0: none
    uint8_t pending[3] = {};   // the message being gathered
    uint32_t have = 0;         // bytes of it so far (0: none under way)
    uint32_t need = 0;
    uint64_t pending_stamp = 0;
    bool in_sysex = false;
    bool sysex_too_long = false;
    std::vector<uint8_t> sysex;
    uint64_t sysex_stamp = 0;
};

// Bytes a message with this status byte has, the status included; 0 for a byte that starts none
// (a data byte, F0, F7, and the undefined F4 and F5).
uint32_t message_length(uint8_t status);

}  // namespace smf

#endif
