// Windows: the system's own MIDI output devices through winmm, numbered as the system numbers
// them. Every operation is the system's (midiOutOpen, midiOutShortMsg, midiOutLongMsg, ...); the
// driver finishes a long message from a thread of its own and says so in its header.
#include <memory>
#include <new>

#include <windows.h>
#include <mmsystem.h>

#include "../../devices.h"

namespace smf {

namespace {

int result_of(MMRESULT result)
{
    switch (result) {
    case MMSYSERR_NOERROR: return DEVICE_OK;
    case MIDIERR_NODEVICE:
    case MMSYSERR_NODRIVER: return DEVICE_GONE;
    case MIDIERR_STILLPLAYING: return DEVICE_STILL_PLAYING;
    case MMSYSERR_NOMEM: return DEVICE_NO_MEMORY;
    default: return DEVICE_FAILED;
    }
}

struct winmm_device final : device {
    HMIDIOUT handle = nullptr;
    MIDIHDR header = {};  // the one long message lent to the driver at a time

    ~winmm_device() override
    {
        if (handle)
            midiOutClose(handle);
    }

    int send_short(uint32_t message, uint32_t) override { return result_of(midiOutShortMsg(handle, message)); }

    int prepare_long(long_message *message) override
    {
        header = MIDIHDR{};
        // The driver only reads the buffer; the header's field is not const.
        header.lpData = reinterpret_cast<LPSTR>(const_cast<uint8_t *>(message->data));
        header.dwBufferLength = message->length;
        header.dwBytesRecorded = message->length;
        message->system = &header;
        return result_of(midiOutPrepareHeader(handle, &header, sizeof header));
    }

    int send_long(long_message *, uint32_t) override { return result_of(midiOutLongMsg(handle, &header, sizeof header)); }

    // The driver sets MHDR_DONE from its own thread: read the flags afresh on every call.
    bool long_finished(const long_message &) override
    {
        return (__atomic_load_n(&header.dwFlags, __ATOMIC_ACQUIRE) & MHDR_DONE) != 0;
    }

    int unprepare_long(long_message *) override
    {
        return result_of(midiOutUnprepareHeader(handle, &header, sizeof header));
    }

    // Windows' own reset turns every note off and lets them release; it also gives back a long
    // message the driver still holds, marked done.
    int reset() override { return result_of(midiOutReset(handle)); }
    int release_notes() override { return result_of(midiOutReset(handle)); }
};

// The A form: the names are in the system's code page, as the program's own texts.
void list_winmm(std::vector<std::string> *names)
{
    UINT count = midiOutGetNumDevs();
    for (UINT id = 0; id < count; ++id) {
        MIDIOUTCAPSA caps;
        if (midiOutGetDevCapsA(id, &caps, sizeof caps) != MMSYSERR_NOERROR)
            break;  // gone meanwhile: the numbers after it have moved
        names->push_back(caps.szPname);
    }
}

std::unique_ptr<device> open_winmm(unsigned index, const open_request &request, open_failure *failure)
{
    // Device 0 is the system's own synthesizer: it renders no WAV file and takes no soundfont.
    if ((request.wav_path && *request.wav_path) || (request.soundfont && *request.soundfont)) {
        failure->why = OPEN_NOT_BUILT;
        failure->detail = "--wav と --soundfont はこのシステムでは使えません (デバイス0はシステムのものです)";
        return nullptr;
    }
    std::unique_ptr<winmm_device> opened(new (std::nothrow) winmm_device);
    if (!opened) {
        failure->why = OPEN_NO_MEMORY;
        return nullptr;
    }
    MMRESULT result = midiOutOpen(&opened->handle, index, 0, 0, CALLBACK_NULL);
    if (result != MMSYSERR_NOERROR) {
        failure->why = result == MMSYSERR_BADDEVICEID ? OPEN_NO_SUCH_DEVICE
                       : result == MMSYSERR_NOMEM     ? OPEN_NO_MEMORY
                                                      : OPEN_FAILED;
        opened->handle = nullptr;
        return nullptr;
    }
    return opened;
}

}  // namespace

extern const backend winmm_backend = {"winmm", list_winmm, open_winmm};

}  // namespace smf
