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
    const bool channel = length > 0 && length <= 3 && bytes[0] >= 0x80 && bytes[0] < 0xF0;
    return device.send(bytes, static_cast<uint32_t>(length), smf::system_clock().now_ms(),
                       channel ? smf::MESSAGE_SHORT : smf::MESSAGE_LONG) == smf::DEVICE_OK;
}

#endif
