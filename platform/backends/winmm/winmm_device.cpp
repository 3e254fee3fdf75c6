// Windows: the system's own MIDI output devices through winmm, numbered as the system numbers
// them. Every operation is the system's (midiOutOpen, midiOutShortMsg, midiOutLongMsg, ...); a
// long message is lent to the driver (lent_message.h).
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include <windows.h>
#include <mmsystem.h>

#include "../../devices.h"
#include "../lent_message.h"
#include "translation.h"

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

// A long message's header and its bytes, lent to the driver from prepare to unprepare.
struct lent_header {
    MIDIHDR header = {};
    std::unique_ptr<char[]> bytes;
};

// The system's side of a long message: the driver finishes it from a thread of its own and says
// so in the header. A buffer the driver never gave back stays lent until the device closes.
struct winmm_lent final : lent_calls {
    HMIDIOUT handle = nullptr;
    std::unique_ptr<lent_header> lent;
    std::vector<std::unique_ptr<lent_header>> never_given_back;

    int prepare(const uint8_t *bytes, uint32_t length) override
    {
        if (lent)
            never_given_back.push_back(std::move(lent));
        lent.reset(new (std::nothrow) lent_header);
        if (!lent)
            return DEVICE_NO_MEMORY;
        lent->bytes.reset(new (std::nothrow) char[length]);
        if (!lent->bytes) {
            lent.reset();
            return DEVICE_NO_MEMORY;
        }
        std::memcpy(lent->bytes.get(), bytes, length);
        lent->header.lpData = lent->bytes.get();
        lent->header.dwBufferLength = length;
        lent->header.dwBytesRecorded = length;
        int result = result_of(midiOutPrepareHeader(handle, &lent->header, sizeof lent->header));
        if (result != DEVICE_OK)
            lent.reset();
        return result;
    }

    int hand_over() override { return result_of(midiOutLongMsg(handle, &lent->header, sizeof lent->header)); }

    // The driver sets MHDR_DONE from its own thread: read the flags afresh on every call.
    bool finished() override
    {
        return (__atomic_load_n(&lent->header.dwFlags, __ATOMIC_ACQUIRE) & MHDR_DONE) != 0;
    }

    int unprepare() override
    {
        int result = result_of(midiOutUnprepareHeader(handle, &lent->header, sizeof lent->header));
        if (result == DEVICE_OK)
            lent.reset();
        return result;
    }

    int give_back() override { return result_of(midiOutReset(handle)); }
};

struct winmm_device final : device {
    winmm_lent calls;
    lent_wait wait;

    // Closed before the buffers the driver may still hold are freed (members go after this).
    ~winmm_device() override
    {
        if (calls.handle)
            midiOutClose(calls.handle);
    }

    int send(const uint8_t *bytes, uint32_t length, uint32_t, message_kind kind) override
    {
        if (kind == MESSAGE_SHORT)
            return result_of(midiOutShortMsg(calls.handle, packed_short(bytes, length)));
        if (length == 0)
            return DEVICE_FAILED;
        return send_lent(calls, wait, bytes, length);
    }

    // Windows' own reset turns every note off and lets them release; it also gives back a long
    // message the driver still holds, marked done.
    int silence() override { return result_of(midiOutReset(calls.handle)); }
    int release() override { return result_of(midiOutReset(calls.handle)); }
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
        failure->detail = translated("--wav と --soundfont はこのシステムでは使えません (デバイス0はシステムのものです)");
        return nullptr;
    }
    std::unique_ptr<winmm_device> opened(new (std::nothrow) winmm_device);
    if (!opened) {
        failure->why = OPEN_NO_MEMORY;
        return nullptr;
    }
    opened->wait = {request.playback_clock, request.stop};
    MMRESULT result = midiOutOpen(&opened->calls.handle, index, 0, 0, CALLBACK_NULL);
    if (result != MMSYSERR_NOERROR) {
        failure->why = result == MMSYSERR_BADDEVICEID ? OPEN_NO_SUCH_DEVICE
                       : result == MMSYSERR_NOMEM     ? OPEN_NO_MEMORY
                                                      : OPEN_FAILED;
        opened->calls.handle = nullptr;
        return nullptr;
    }
    return opened;
}

}  // namespace

extern const backend winmm_backend = {"winmm", DEVICE_OUTPUT, list_winmm, open_winmm};

}  // namespace smf
