// A MIDI output device as the player sees it: whole messages handed over as bytes with the time
// they are due on the playback's clock, and the two ways of falling silent. Each backend
// (platform/backends/*) implements it; the player never learns which one it has, nor how a
// system takes its messages (Windows' buffers lent to the driver stay inside its backend).
#ifndef PLATFORM_DEVICE_H
#define PLATFORM_DEVICE_H

#include <cstdint>
#include <string>

#include "midi_bytes.h"  // channel_message_length

namespace smf {

struct clock;

// What a device operation answers.
enum device_result {
    DEVICE_OK = 0,
    DEVICE_FAILED = 1,        // not done (for system exclusive: it failed while being sent); the
                              // device is still there
    DEVICE_GONE = 2,          // the device takes nothing any more (unplugged, server gone)
    DEVICE_NO_MEMORY = 4,
    DEVICE_NOT_PREPARED = 5,  // system exclusive: no buffer could be had for it; nothing was sent
};

// What a send carries. A short message is a channel message as a record holds it: the status
// (below 0xF0; a data byte as the status is handed on as it is) and two data bytes, of which a
// program change or channel pressure uses one. A long message is any other: system exclusive
// with its F0 and F7, or the bytes of an escape as they are. Windows has a call for each.
enum message_kind {
    MESSAGE_SHORT = 0,
    MESSAGE_LONG = 1,
};

struct device {
    // Closing: what was sent is let out (within a bounded time), then the device is released.
    virtual ~device() = default;

    // One whole message due at due_ms (a short one is one to three bytes, those missing read as
    // zero). Returns once the device has taken it: a long message may take a cable's time, and a
    // stop of the playback ends the wait (DEVICE_FAILED, the message given up).
    virtual int send(const uint8_t *bytes, uint32_t length, uint32_t due_ms, message_kind kind) = 0;

    // Silence at once: All Sound Off, All Notes Off and sustain off on every channel.
    virtual int silence() = 0;
    // The end of a song: notes off and sustain off on every channel, the sound left to die away.
    virtual int release() = 0;

    // Why the device last failed, in the system's words (a file and its error, a size limit), or
    // empty when it has nothing to add to its result.
    virtual std::string failure_detail() { return std::string(); }

    // A device that is its own time base (a rendering faster than real time) gives the clock the
    // playback must run on; others leave the playback on the clock it was given.
    virtual clock *own_clock() { return nullptr; }

    // True for a device that is a freshly reset receiver at every opening (a synthesizer made for
    // it): nothing another song sent can linger in it. A port's receiver keeps what it was sent.
    virtual bool starts_fresh() { return false; }
};

// A short message packed as Windows takes it: status | data1 << 8 | data2 << 16.
inline uint32_t packed_short(const uint8_t *bytes, uint32_t length)
{
    uint32_t message = 0;
    for (uint32_t i = 0; i < length && i < 3; ++i)
        message |= uint32_t{bytes[i]} << (8 * i);
    return message;
}

}  // namespace smf

#endif
