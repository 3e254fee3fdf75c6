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
#include <string>
#include <vector>

typedef uint32_t UINT;
typedef uint16_t WORD;
typedef uint32_t DWORD;
typedef uintptr_t DWORD_PTR;
typedef uintptr_t UINT_PTR;
typedef UINT MMRESULT;
typedef UINT MMVERSION;
typedef char CHAR;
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
constexpr UINT MAXPNAMELEN = 32;
constexpr WORD MOD_MIDIPORT = 1;  // wTechnology of a hardware or system port
constexpr WORD MOD_SWSYNTH = 7;   // wTechnology of a software synthesizer

// What midiOutGetDevCaps tells of a device, in the layout of Windows' MIDIOUTCAPSA: the name is
// the system's text, cut to the field at a character boundary (platform_device_names gives it
// whole).
struct MIDIOUTCAPS {
    WORD wMid;
    WORD wPid;
    MMVERSION vDriverVersion;
    CHAR szPname[MAXPNAMELEN];
    WORD wTechnology;
    WORD wVoices;
    WORD wNotes;
    WORD wChannelMask;
    DWORD dwSupport;
};
typedef MIDIOUTCAPS MIDIOUTCAPSA;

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

// The devices midiOutOpen can open: device 0 and the ports present now, numbered as it numbers
// them. A port that comes or goes between two calls shifts the numbers after it.
UINT midiOutGetNumDevs();
MMRESULT midiOutGetDevCaps(UINT_PTR device_id, MIDIOUTCAPS *caps, UINT size);
inline MMRESULT midiOutGetDevCapsA(UINT_PTR device_id, MIDIOUTCAPSA *caps, UINT size)
{
    return midiOutGetDevCaps(device_id, caps, size);
}

// Every device's whole name ("client:port" on JACK), device 0 first, in the numbering
// midiOutOpen uses, from one look at the system; empty when memory ran out.
std::vector<std::string> platform_device_names();
#endif

// The end of a song: every note on the 16 channels turned off and the sustain pedal released,
// the sounds left to die away. Windows' own midiOutReset does just this, and is what this calls
// there; this layer's midiOutReset also cuts every sound at once (All Sound Off), which a stop
// wants and the end of a song does not.
MMRESULT platform_release_notes(HMIDIOUT handle);

#endif
