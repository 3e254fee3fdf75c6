// What the backends that take whole messages as bytes share: a channel message, a system
// exclusive message and the silencing controllers all become one send of bytes, and a long
// message is done as soon as its send returns.
#ifndef PLATFORM_BACKENDS_BYTE_DEVICE_H
#define PLATFORM_BACKENDS_BYTE_DEVICE_H

#include <cstddef>
#include <cstdint>
#include <initializer_list>

#include "../device.h"

namespace smf {

// When a message is due: at due_ms on the playback's clock, or as soon as it can go.
struct due_time {
    bool timed;
    uint32_t due_ms;
};

struct byte_device : device {
    // Sends one complete message (a channel message, or a system exclusive message with its F0
    // and F7). False when it was not delivered; never blocks for more than a bounded time.
    virtual bool send_bytes(const uint8_t *bytes, size_t length, due_time due) = 0;

    int send_short(uint32_t message, uint32_t due_ms) override;
    int prepare_long(long_message *message) override;
    int send_long(long_message *message, uint32_t due_ms) override;
    int unprepare_long(long_message *message) override;
    int reset() override;
    int release_notes() override;

private:
    int send_to_all_channels(std::initializer_list<uint8_t> controllers);
};

// The length of a channel message by its status byte; 0 for a byte that starts none.
size_t channel_message_length(uint8_t status);

}  // namespace smf

#endif
