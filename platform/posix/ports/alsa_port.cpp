// A port on the ALSA sequencer. RtMidi opens the sequencer without blocking, so a send is bounded
// by itself: a full queue makes it fail.
#include <mutex>
#include <new>
#include <vector>

#include "port_backends.h"

namespace {

struct alsa_port final : output_device {
    std::atomic<bool> failed{false};  // set by RtMidi's error callback
    std::unique_ptr<RtMidiOut> out;
    std::mutex lock;

    bool send(const uint8_t *bytes, size_t length) override
    {
        if (length == 0)
            return false;
        std::lock_guard<std::mutex> hold(lock);
        return rtmidi_send(*out, &failed, bytes, length);
    }
};

// The sequencer's ports as RtMidi lists them, ours left out.
std::vector<std::string> other_ports(RtMidiOut &out)
{
    std::vector<std::string> ports;
    unsigned count = out.getPortCount();
    for (unsigned i = 0; i < count; ++i) {
        std::string name = out.getPortName(i);
        if (!name.empty() && !is_own_port(name))
            ports.push_back(name);
    }
    return ports;
}

}  // namespace

std::vector<std::string> alsa_port_names()
{
    std::atomic<bool> failed{false};
    std::unique_ptr<RtMidiOut> out = new_quiet_rtmidi(RtMidi::LINUX_ALSA, new_client_name(), &failed);
    if (!out)
        return {};
    try {
        return other_ports(*out);
    } catch (const std::bad_alloc &) {
        return {};
    }
}

std::unique_ptr<output_device> open_alsa_port(unsigned index, MMRESULT *result)
{
    std::unique_ptr<alsa_port> device(new (std::nothrow) alsa_port);
    if (!device) {
        *result = MMSYSERR_NOMEM;
        return nullptr;
    }
    *result = MMSYSERR_ERROR;
    device->out = new_quiet_rtmidi(RtMidi::LINUX_ALSA, new_client_name(), &device->failed);
    if (!device->out)
        return nullptr;

    const std::vector<std::string> ports = other_ports(*device->out);
    *result = MMSYSERR_BADDEVICEID;
    if (index >= ports.size())
        return nullptr;
    long number = rtmidi_port_number(*device->out, ports[index]);
    if (number < 0)
        return nullptr;  // gone meanwhile
    device->failed.store(false);
    device->out->openPort(static_cast<unsigned>(number), own_port_name);
    if (!device->out->isPortOpen() || device->failed.load()) {
        *result = MMSYSERR_ERROR;
        return nullptr;
    }
    *result = MMSYSERR_NOERROR;
    return device;
}
