// The MIDI output, clock and sleep operations the player calls, under the Windows multimedia
// names. On Windows they are the system's own; elsewhere this layer provides them with the
// same results and flags, so the player reads the same on every system.
#ifndef PLATFORM_MIDI_OUT_H
#define PLATFORM_MIDI_OUT_H

#if defined(_WIN32) && !defined(SMF_OWN_MIDI_API)
#include <windows.h>
#include <mmsystem.h>
#else
#include <cstdint>

typedef uint32_t UINT;
typedef uint32_t DWORD;
typedef uintptr_t DWORD_PTR;
typedef UINT MMRESULT;
typedef char *LPSTR;
typedef struct midi_out_device *HMIDIOUT;

// A system exclusive buffer handed to the device. The device sets MHDR_DONE in dwFlags, from
// whichever thread it likes, once it has taken the whole buffer.
struct MIDIHDR {
    LPSTR lpData;
    DWORD dwBufferLength;
    DWORD dwBytesRecorded;
    DWORD_PTR dwUser;
    DWORD dwFlags;
};

constexpr MMRESULT MMSYSERR_NOERROR = 0;
constexpr MMRESULT MMSYSERR_ERROR = 1;
constexpr MMRESULT MMSYSERR_BADDEVICEID = 2;
constexpr MMRESULT MMSYSERR_INVALHANDLE = 5;
constexpr MMRESULT MMSYSERR_NODRIVER = 6;
constexpr MMRESULT MMSYSERR_NOMEM = 7;
constexpr MMRESULT MMSYSERR_INVALPARAM = 11;
constexpr MMRESULT MIDIERR_UNPREPARED = 64;
constexpr MMRESULT MIDIERR_STILLPLAYING = 65;
constexpr MMRESULT MIDIERR_NODEVICE = 68;
constexpr DWORD MHDR_DONE = 0x00000001;
constexpr DWORD MHDR_PREPARED = 0x00000002;
constexpr DWORD MHDR_INQUEUE = 0x00000004;
constexpr DWORD CALLBACK_NULL = 0;

// The millisecond clock and the thread's sleep.
MMRESULT timeBeginPeriod(UINT period_ms);
MMRESULT timeEndPeriod(UINT period_ms);
DWORD timeGetTime();
void Sleep(DWORD ms);

// MIDI output devices: 0 is the built-in synthesizer, 1 to N the system's output ports.
MMRESULT midiOutOpen(HMIDIOUT *handle, UINT device_id, DWORD_PTR callback, DWORD_PTR instance,
                     DWORD flags);
MMRESULT midiOutReset(HMIDIOUT handle);
MMRESULT midiOutClose(HMIDIOUT handle);
MMRESULT midiOutShortMsg(HMIDIOUT handle, DWORD message);
MMRESULT midiOutPrepareHeader(HMIDIOUT handle, MIDIHDR *header, UINT size);
MMRESULT midiOutLongMsg(HMIDIOUT handle, MIDIHDR *header, UINT size);
MMRESULT midiOutUnprepareHeader(HMIDIOUT handle, MIDIHDR *header, UINT size);
#endif

// The end of a song: every note on the 16 channels turned off and the sustain pedal released,
// the sounds left to die away. Windows' own midiOutReset does just this, and is what this calls
// there; this layer's midiOutReset also cuts every sound at once (All Sound Off), which a stop
// wants and the end of a song does not.
MMRESULT platform_release_notes(HMIDIOUT handle);

#endif
