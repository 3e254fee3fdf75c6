#include "recording_device.h"

#include <ctime>

#include "midi_out.h"

struct midi_out_device {
    int unused;
};

namespace {
recording the_recording;
midi_out_device the_device;
}

int64_t monotonic_ns()
{
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

recording &recording_now() { return the_recording; }

void recording_clear()
{
    the_recording = recording{};
    the_recording.arrival_ns.reserve(1 << 16);
}

MMRESULT midiOutOpen(HMIDIOUT *handle, UINT, DWORD_PTR, DWORD_PTR, DWORD)
{
    *handle = &the_device;
    return MMSYSERR_NOERROR;
}

MMRESULT midiOutClose(HMIDIOUT) { return MMSYSERR_NOERROR; }

MMRESULT midiOutReset(HMIDIOUT)
{
    if (the_recording.first_reset_ns < 0) {
        the_recording.first_reset_clock_ms = timeGetTime();
        the_recording.first_reset_ns = monotonic_ns();
    }
    return MMSYSERR_NOERROR;
}

MMRESULT platform_release_notes(HMIDIOUT) { return MMSYSERR_NOERROR; }

MMRESULT midiOutShortMsg(HMIDIOUT, DWORD)
{
    the_recording.arrival_ns.push_back(monotonic_ns());
    return MMSYSERR_NOERROR;
}

MMRESULT midiOutPrepareHeader(HMIDIOUT, MIDIHDR *header, UINT)
{
    header->dwFlags |= MHDR_PREPARED;
    return MMSYSERR_NOERROR;
}

MMRESULT midiOutLongMsg(HMIDIOUT, MIDIHDR *header, UINT)
{
    the_recording.arrival_ns.push_back(monotonic_ns());
    header->dwFlags |= MHDR_DONE;
    return MMSYSERR_NOERROR;
}

MMRESULT midiOutUnprepareHeader(HMIDIOUT, MIDIHDR *header, UINT)
{
    header->dwFlags &= ~MHDR_PREPARED;
    return MMSYSERR_NOERROR;
}
