// The MIDI output operations on POSIX, on top of an output_device. Long messages are handed
// over whole and synchronously, so a header is done as soon as midiOutLongMsg returns.
#include "../midi_out.h"

#include <cstring>
#include <initializer_list>
#include <new>
#include <string>
#include <vector>

#include "output_device.h"

struct midi_out_device {
    std::unique_ptr<output_device> out;
};

MMRESULT midiOutOpen(HMIDIOUT *handle, UINT device_id, DWORD_PTR, DWORD_PTR, DWORD)
{
    if (!handle)
        return MMSYSERR_INVALPARAM;
    *handle = nullptr;
    MMRESULT result = MMSYSERR_NOERROR;
    std::unique_ptr<output_device> out =
        device_id == 0 ? open_synth_device(&result) : open_port_device(device_id - 1, &result);
    if (!out)
        return result != MMSYSERR_NOERROR ? result : MMSYSERR_ERROR;
    midi_out_device *device = new (std::nothrow) midi_out_device;
    if (!device)
        return MMSYSERR_NOMEM;
    device->out = std::move(out);
    *handle = device;
    return MMSYSERR_NOERROR;
}

std::vector<std::string> platform_device_names()
{
    try {
        std::vector<std::string> names{synth_device_name};
        for (std::string &port : list_port_names())
            names.push_back(std::move(port));
        return names;
    } catch (const std::bad_alloc &) {
        return {};
    }
}

namespace {
// Copies text into out (size bytes, size > 0), cut where it does not fit at the start of a
// UTF-8 character rather than inside one.
void copy_name(char *out, size_t size, const std::string &text)
{
    size_t length = text.size();
    if (length >= size) {
        length = size - 1;
        while (length > 0 && (static_cast<unsigned char>(text[length]) & 0xC0) == 0x80)
            --length;
    }
    std::memcpy(out, text.data(), length);
    out[length] = '\0';
}
}  // namespace

UINT midiOutGetNumDevs()
{
    return static_cast<UINT>(platform_device_names().size());
}

MMRESULT midiOutGetDevCaps(UINT_PTR device_id, MIDIOUTCAPS *caps, UINT size)
{
    if (!caps || size == 0)
        return MMSYSERR_INVALPARAM;
    std::vector<std::string> names = platform_device_names();
    if (device_id >= names.size())
        return MMSYSERR_BADDEVICEID;
    MIDIOUTCAPS whole = {};
    copy_name(whole.szPname, sizeof whole.szPname, names[device_id]);
    whole.wTechnology = device_id == 0 ? MOD_SWSYNTH : MOD_MIDIPORT;
    whole.wChannelMask = 0xFFFF;
    // As on Windows, a smaller structure gets what fits of it.
    std::memcpy(caps, &whole, size < sizeof whole ? size : sizeof whole);
    return MMSYSERR_NOERROR;
}

MMRESULT midiOutClose(HMIDIOUT handle)
{
    if (!handle)
        return MMSYSERR_INVALHANDLE;
    delete handle;
    return MMSYSERR_NOERROR;
}

namespace {
// Sends each controller, with value 0, on every channel in turn.
MMRESULT send_to_all_channels(HMIDIOUT handle, std::initializer_list<uint8_t> controllers)
{
    if (!handle)
        return MMSYSERR_INVALHANDLE;
    bool ok = true;
    for (uint8_t channel = 0; channel < 16; ++channel) {
        for (uint8_t controller : controllers) {
            const uint8_t message[3] = {static_cast<uint8_t>(0xB0 | channel), controller, 0};
            ok = handle->out->send(message, 3) && ok;
        }
    }
    return ok ? MMSYSERR_NOERROR : MMSYSERR_ERROR;
}
}  // namespace

// Silences every channel: All Sound Off, All Notes Off and the sustain pedal released.
MMRESULT midiOutReset(HMIDIOUT handle)
{
    return send_to_all_channels(handle, {120, 123, 64});
}

// All Notes Off and the sustain pedal released, without All Sound Off: notes end with their
// release and the reverb they fed dies away.
MMRESULT platform_release_notes(HMIDIOUT handle)
{
    return send_to_all_channels(handle, {123, 64});
}

// The length of a channel message by its status byte; 0 for bytes that start none.
static size_t short_length(uint8_t status)
{
    switch (status & 0xF0) {
    case 0xC0:
    case 0xD0:
        return 2;
    case 0x80: case 0x90: case 0xA0: case 0xB0: case 0xE0:
        return 3;
    default:
        return 0;
    }
}

MMRESULT midiOutShortMsg(HMIDIOUT handle, DWORD message)
{
    if (!handle)
        return MMSYSERR_INVALHANDLE;
    const uint8_t bytes[3] = {static_cast<uint8_t>(message), static_cast<uint8_t>(message >> 8),
                              static_cast<uint8_t>(message >> 16)};
    size_t length = short_length(bytes[0]);
    if (length == 0)
        return MMSYSERR_INVALPARAM;
    // A device's send fails only when nothing takes its messages any more (the server or the
    // synthesizer is gone): say so, as a system driver does for a device that was unplugged.
    return handle->out->send(bytes, length) ? MMSYSERR_NOERROR : MIDIERR_NODEVICE;
}

MMRESULT midiOutPrepareHeader(HMIDIOUT handle, MIDIHDR *header, UINT size)
{
    if (!handle)
        return MMSYSERR_INVALHANDLE;
    if (!header || size < sizeof(MIDIHDR) || !header->lpData)
        return MMSYSERR_INVALPARAM;
    header->dwFlags |= MHDR_PREPARED;
    return MMSYSERR_NOERROR;
}

MMRESULT midiOutLongMsg(HMIDIOUT handle, MIDIHDR *header, UINT size)
{
    if (!handle)
        return MMSYSERR_INVALHANDLE;
    if (!header || size < sizeof(MIDIHDR) || header->dwBufferLength == 0)
        return MMSYSERR_INVALPARAM;
    if (!(header->dwFlags & MHDR_PREPARED))
        return MIDIERR_UNPREPARED;
    header->dwFlags &= ~MHDR_DONE;
    bool sent = handle->out->send(reinterpret_cast<const uint8_t *>(header->lpData), header->dwBufferLength);
    if (!sent)
        return MMSYSERR_ERROR;
    __atomic_or_fetch(&header->dwFlags, MHDR_DONE, __ATOMIC_RELEASE);
    return MMSYSERR_NOERROR;
}

MMRESULT midiOutUnprepareHeader(HMIDIOUT handle, MIDIHDR *header, UINT size)
{
    if (!handle)
        return MMSYSERR_INVALHANDLE;
    if (!header || size < sizeof(MIDIHDR))
        return MMSYSERR_INVALPARAM;
    if ((header->dwFlags & MHDR_INQUEUE))
        return MIDIERR_STILLPLAYING;
    header->dwFlags &= ~MHDR_PREPARED;
    return MMSYSERR_NOERROR;
}
