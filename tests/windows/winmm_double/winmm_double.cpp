// A winmm.dll of our own, for running the unchanged demo program under wine, which has no MIDI
// device. Two devices are listed by name (in the system's code page, CP932); device 0 opens and
// takes every message; each operation except the clock read is
// appended as one line to a log (path in SMF_WINMM_LOG, else winmm_calls.log in the current
// folder): "name argument milliseconds-since-load". The clock is the real one, so the program
// plays at its true pace and the times in the log mean something to a reader.
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <cstdarg>
#include <cstdio>

namespace {

constexpr UINT no_error = 0;
constexpr UINT bad_device_id = 2;
constexpr UINT invalid_handle = 5;
constexpr UINT invalid_param = 11;
constexpr UINT unprepared = 64;
constexpr DWORD header_done = 0x1;
constexpr DWORD header_prepared = 0x2;

// The leading fields of the system's MIDIHDR, the only ones a device reads or sets.
struct midi_header {
    LPSTR lpData;
    DWORD dwBufferLength;
    DWORD dwBytesRecorded;
    DWORD_PTR dwUser;
    DWORD dwFlags;
};

// A device handle is an opaque pointer; the address of the_device is the one handed out.
typedef void *midi_handle;
int the_device;

midi_handle device_handle()
{
    return &the_device;
}

// Milliseconds from the performance counter, which unlike GetTickCount steps by one.
DWORD clock_ms()
{
    LARGE_INTEGER frequency, counter;
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&counter);
    long long f = frequency.QuadPart, c = counter.QuadPart;
    return static_cast<DWORD>(c / f * 1000 + c % f * 1000 / f);
}

const DWORD load_ms = clock_ms();

void log_call(const char *name, const char *format = "", ...)
{
    char path[MAX_PATH];
    DWORD n = GetEnvironmentVariableA("SMF_WINMM_LOG", path, sizeof path);
    if (n == 0 || n >= sizeof path)
        lstrcpyA(path, "winmm_calls.log");
    FILE *log = std::fopen(path, "a");
    if (!log)
        return;
    std::fprintf(log, "%s", name);
    va_list args;
    va_start(args, format);
    std::vfprintf(log, format, args);
    va_end(args);
    std::fprintf(log, " %lu\n", static_cast<unsigned long>(clock_ms() - load_ms));
    std::fclose(log);
}

}  // namespace

extern "C" {

UINT WINAPI timeBeginPeriod(UINT period)
{
    log_call("timeBeginPeriod", " %u", period);
    return no_error;
}

UINT WINAPI timeEndPeriod(UINT period)
{
    log_call("timeEndPeriod", " %u", period);
    return no_error;
}

DWORD WINAPI timeGetTime()
{
    return clock_ms();
}

// The leading fields of the system's MIDIOUTCAPSA, all a program reads.
constexpr UINT name_length = 32;
struct midi_out_caps {
    WORD wMid;
    WORD wPid;
    UINT vDriverVersion;
    CHAR szPname[name_length];
    WORD wTechnology;
    WORD wVoices;
    WORD wNotes;
    WORD wChannelMask;
    DWORD dwSupport;
};

// The names a system gives its devices, in its code page: a synthesizer and a Japanese port.
const char *const device_names[] = {"Double Wavetable Synth", "ダブル外部音源ポート 1"};

UINT WINAPI midiOutGetNumDevs()
{
    return 2;
}

UINT WINAPI midiOutGetDevCapsA(UINT_PTR device_id, midi_out_caps *caps, UINT size)
{
    if (device_id >= 2)
        return bad_device_id;
    if (!caps || size < sizeof *caps)
        return invalid_param;
    ZeroMemory(caps, sizeof *caps);
    lstrcpynA(caps->szPname, device_names[device_id], name_length);
    caps->wTechnology = device_id == 0 ? 7 : 1;  // a software synthesizer, a port
    caps->wChannelMask = 0xFFFF;
    return no_error;
}

UINT WINAPI midiOutOpen(midi_handle *handle, UINT device_id, DWORD_PTR, DWORD_PTR, DWORD)
{
    log_call("midiOutOpen", " %u", device_id);
    if (!handle)
        return invalid_param;
    if (device_id != 0)
        return bad_device_id;
    *handle = device_handle();
    return no_error;
}

UINT WINAPI midiOutClose(midi_handle handle)
{
    log_call("midiOutClose");
    return handle == device_handle() ? no_error : invalid_handle;
}

UINT WINAPI midiOutReset(midi_handle handle)
{
    log_call("midiOutReset");
    return handle == device_handle() ? no_error : invalid_handle;
}

UINT WINAPI midiOutShortMsg(midi_handle handle, DWORD message)
{
    log_call("midiOutShortMsg", " %08lX", static_cast<unsigned long>(message));
    return handle == device_handle() ? no_error : invalid_handle;
}

UINT WINAPI midiOutPrepareHeader(midi_handle handle, midi_header *header, UINT size)
{
    log_call("midiOutPrepareHeader");
    if (handle != device_handle())
        return invalid_handle;
    if (!header || size < sizeof(midi_header))
        return invalid_param;
    header->dwFlags |= header_prepared;
    return no_error;
}

// The whole buffer is taken at once: the header is done before the call returns.
UINT WINAPI midiOutLongMsg(midi_handle handle, midi_header *header, UINT size)
{
    if (handle != device_handle())
        return invalid_handle;
    if (!header || size < sizeof(midi_header))
        return invalid_param;
    if (!(header->dwFlags & header_prepared))
        return unprepared;
    char bytes[3 * 64 + 1] = "";
    for (DWORD i = 0; i < header->dwBufferLength && i < 64; ++i)
        std::snprintf(bytes + 3 * i, 4, " %02X", static_cast<unsigned char>(header->lpData[i]));
    log_call("midiOutLongMsg", "%s", bytes);
    header->dwFlags |= header_done;
    return no_error;
}

UINT WINAPI midiOutUnprepareHeader(midi_handle handle, midi_header *header, UINT size)
{
    log_call("midiOutUnprepareHeader");
    if (handle != device_handle())
        return invalid_handle;
    if (!header || size < sizeof(midi_header))
        return invalid_param;
    header->dwFlags &= ~header_prepared;
    return no_error;
}

}  // extern "C"
