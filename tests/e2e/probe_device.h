// The port backends as the end-to-end probes drive them: device N opened through the registry on
// the system's clock, and whole messages as bytes, each due now.
#ifndef TESTS_E2E_PROBE_DEVICE_H
#define TESTS_E2E_PROBE_DEVICE_H

#include <cstddef>
#include <cstdint>
#include <memory>

#include "clock.h"
#include "devices.h"

// Device id; null with *why (OPEN_*) when it does not open.
inline std::unique_ptr<smf::device> probe_open(unsigned id, int *why)
{
    smf::open_request request;
    request.id = id;
    request.playback_clock = &smf::system_clock();
    smf::open_failure failure;
    std::unique_ptr<smf::device> opened = smf::open_device(request, &failure);
    *why = failure.why;
    return opened;
}

// A channel message as a short message, anything else (system exclusive) as a long one.
inline bool probe_send(smf::device &device, const uint8_t *bytes, size_t length)
{
    const uint32_t due = smf::system_clock().now_ms();
    if (length > 0 && length <= 3 && bytes[0] >= 0x80 && bytes[0] < 0xF0) {
        uint32_t message = 0;
        for (size_t i = 0; i < length; ++i)
            message |= static_cast<uint32_t>(bytes[i]) << (8 * i);
        return device.send_short(message, due) == smf::DEVICE_OK;
    }
    smf::long_message long_message;
    long_message.data = bytes;
    long_message.length = static_cast<uint32_t>(length);
    bool sent = device.prepare_long(&long_message) == smf::DEVICE_OK &&
                device.send_long(&long_message, due) == smf::DEVICE_OK;
    device.unprepare_long(&long_message);
    return sent;
}

#endif
