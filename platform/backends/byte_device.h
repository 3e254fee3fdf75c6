// What the backends that take whole messages as bytes share: a channel message, a system
// exclusive message and the silencing controllers all become one send of bytes, taken at once.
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

    int send(const uint8_t *bytes, uint32_t length, uint32_t due_ms, message_kind kind) override;
    int silence() override;
    int release() override;

private:
    int send_to_all_channels(std::initializer_list<uint8_t> controllers);
};

}  // namespace smf

#endif
