// A MIDI output device as the player sees it: messages handed over with the time they are due
// on the playback's clock, system exclusive messages that the device may finish later, and the
// two ways of falling silent. Each backend (platform/backends/*) implements it; the player never
// learns which one it has.
#ifndef PLATFORM_DEVICE_H
#define PLATFORM_DEVICE_H

#include <cstdint>
#include <string>

namespace smf {

struct clock;

// What a device operation answers.
enum device_result {
    DEVICE_OK = 0,
    DEVICE_FAILED = 1,         // not done; the device is still there
    DEVICE_GONE = 2,           // the device takes nothing any more (unplugged, server gone)
    DEVICE_STILL_PLAYING = 3,  // a long message is still being sent: ask again
    DEVICE_NO_MEMORY = 4,
};

// A system exclusive message lent to the device from prepare_long to unprepare_long.
struct long_message {
    const uint8_t *data = nullptr;
    uint32_t length = 0;
    int done = 0;              // set (atomically, from any thread) once the device took it all
    void *system = nullptr;    // the backend's own record of it while prepared
};

struct device {
    // Closing: what was sent is let out (within a bounded time), then the device is released.
    virtual ~device() = default;

    // A channel message of two or three bytes packed as status | data1 << 8 | data2 << 16.
    virtual int send_short(uint32_t message, uint32_t due_ms) = 0;

    virtual int prepare_long(long_message *message) = 0;
    // Hands the message over; done is set once it has left, at once or later from another thread.
    virtual int send_long(long_message *message, uint32_t due_ms) = 0;
    // Whether the device has taken the whole message; may turn true from another thread.
    virtual bool long_finished(const long_message &message);
    // DEVICE_STILL_PLAYING while the device holds the message.
    virtual int unprepare_long(long_message *message) = 0;

    // Silence at once: All Sound Off, All Notes Off and sustain off on every channel; a long
    // message still held is given back as done.
    virtual int reset() = 0;
    // The end of a song: notes off and sustain off on every channel, the sound left to die away.
    virtual int release_notes() = 0;

    // Why the device last failed, in the system's words (a file and its error, a size limit), or
    // empty when it has nothing to add to its result.
    virtual std::string failure_detail() { return std::string(); }

    // A device that is its own time base (a rendering faster than real time) gives the clock the
    // playback must run on; others leave the playback on the clock it was given.
    virtual clock *own_clock() { return nullptr; }
};

// Whether the long message was taken, as the device last said (any thread may set it).
inline bool long_done(const long_message &message)
{
    return __atomic_load_n(&message.done, __ATOMIC_ACQUIRE) != 0;
}

inline void mark_long_done(long_message *message)
{
    __atomic_store_n(&message->done, 1, __ATOMIC_RELEASE);
}

inline bool device::long_finished(const long_message &message)
{
    return long_done(message);
}

}  // namespace smf

#endif
