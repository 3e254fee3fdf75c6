// Windows: the system's MIDI input devices through winmm (midiIn*), numbered as the system
// numbers them. The driver calls midiInProc on a thread of its own with each short message
// packed in a word, or with a buffer of ours filled with (part of) a system exclusive message;
// both come with the milliseconds since midiInStart, which become the stamps. Windows has no own
// port to offer: a program sends to us through a loopback driver the user installs.
#include <atomic>
#include <memory>
#include <new>

#include <windows.h>
#include <mmsystem.h>

#include "../../input.h"

namespace smf {

namespace {

constexpr int buffer_count = 8;
constexpr DWORD buffer_bytes = 4096;

// The bytes of a short message as the driver packs them: status | data1 << 8 | data2 << 16.
uint32_t short_length(uint8_t status)
{
    if (status < 0xF0)
        return channel_message_length(status);
    switch (status) {
    case 0xF1: case 0xF3: return 2;
    case 0xF2: return 3;
    default: return 1;
    }
}

struct winmm_input final : input_device {
    HMIDIIN handle = nullptr;
    MIDIHDR headers[buffer_count] = {};
    std::unique_ptr<char[]> bytes;
    std::atomic<input_receive> receive{nullptr};
    std::atomic<void *> context{nullptr};
    std::atomic<int> busy{0};
    std::atomic<bool> closing{false};
    std::atomic<bool> source_gone{false};
    DWORD started_ms = 0;

    ~winmm_input() override
    {
        if (!handle)
            return;
        stop();
        closing.store(true);
        midiInReset(handle);  // gives every buffer back, marked done
        for (MIDIHDR &header : headers)
            if (header.dwFlags & MHDR_PREPARED)
                midiInUnprepareHeader(handle, &header, sizeof header);
        midiInClose(handle);
    }

    bool start(input_receive to, void *with) override
    {
        context.store(with);
        receive.store(to);
        started_ms = timeGetTime();
        return midiInStart(handle) == MMSYSERR_NOERROR;
    }

    void stop() override
    {
        receive.store(nullptr);
        midiInStop(handle);
        for (int i = 0; i < 1000 && busy.load(); ++i)
            Sleep(1);
    }

    uint64_t now_us() override { return uint64_t{static_cast<DWORD>(timeGetTime() - started_ms)} * 1000u; }
    bool gone() override { return source_gone.load(); }

    void on_message(UINT message, DWORD_PTR first, DWORD_PTR second)
    {
        busy.store(1);
        const input_receive to = receive.load();
        if (message == MIM_DATA && to) {
            uint8_t packed[3];
            for (int i = 0; i < 3; ++i)
                packed[i] = static_cast<uint8_t>(first >> (8 * i));
            to(context.load(), packed, short_length(packed[0]), uint64_t{static_cast<DWORD>(second)} * 1000u);
        } else if (message == MIM_LONGDATA) {
            MIDIHDR *header = reinterpret_cast<MIDIHDR *>(first);
            if (to && header->dwBytesRecorded)
                to(context.load(), reinterpret_cast<const uint8_t *>(header->lpData), header->dwBytesRecorded,
                   uint64_t{static_cast<DWORD>(second)} * 1000u);
            // Handed back at once for the next piece, as every winmm recorder does, unless closing
            // (then the reset is giving it back for good).
            if (!closing.load())
                midiInAddBuffer(handle, header, sizeof *header);
        } else if (message == MIM_CLOSE && !closing.load()) {
            source_gone.store(true);
        }
        busy.store(0);
    }
};

void CALLBACK on_input(HMIDIIN, UINT message, DWORD_PTR instance, DWORD_PTR first, DWORD_PTR second)
{
    reinterpret_cast<winmm_input *>(instance)->on_message(message, first, second);
}

// The A form: the names are in the system's code page, as the program's own texts.
void list_winmm_sources(std::vector<std::string> *names)
{
    UINT count = midiInGetNumDevs();
    for (UINT id = 0; id < count; ++id) {
        MIDIINCAPSA caps;
        if (midiInGetDevCapsA(id, &caps, sizeof caps) != MMSYSERR_NOERROR)
            break;
        names->push_back(caps.szPname);
    }
}

std::unique_ptr<input_device> open_winmm_source(unsigned index, open_failure *failure)
{
    std::unique_ptr<winmm_input> device(new (std::nothrow) winmm_input);
    if (device)
        device->bytes.reset(new (std::nothrow) char[buffer_count * buffer_bytes]);
    if (!device || !device->bytes) {
        failure->why = OPEN_NO_MEMORY;
        return nullptr;
    }
    MMRESULT result = midiInOpen(&device->handle, index, reinterpret_cast<DWORD_PTR>(on_input),
                                 reinterpret_cast<DWORD_PTR>(device.get()), CALLBACK_FUNCTION);
    if (result != MMSYSERR_NOERROR) {
        device->handle = nullptr;
        failure->why = result == MMSYSERR_BADDEVICEID ? OPEN_NO_SUCH_DEVICE
                       : result == MMSYSERR_NOMEM     ? OPEN_NO_MEMORY
                                                      : OPEN_FAILED;
        return nullptr;
    }
    for (int i = 0; i < buffer_count; ++i) {
        MIDIHDR &header = device->headers[i];
        header.lpData = device->bytes.get() + i * buffer_bytes;
        header.dwBufferLength = buffer_bytes;
        if (midiInPrepareHeader(device->handle, &header, sizeof header) != MMSYSERR_NOERROR ||
            midiInAddBuffer(device->handle, &header, sizeof header) != MMSYSERR_NOERROR) {
            failure->why = OPEN_FAILED;
            return nullptr;
        }
    }
    return device;
}

}  // namespace

extern const input_backend winmm_input_backend = {"winmm", list_winmm_sources, open_winmm_source, nullptr};

}  // namespace smf
