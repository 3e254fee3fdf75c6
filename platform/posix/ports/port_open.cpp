// Devices 1 to N: the system's MIDI output ports, reached through RtMidi. The ALSA sequencer is
// used where the system has one, a running JACK server otherwise; a JACK server is never started.
#include <mutex>
#include <new>
#include <unistd.h>

#include <jack/jack.h>
#ifdef SMF_HAVE_ALSA
#include <alsa/asoundlib.h>
#endif

#include "port_backends.h"

namespace {

void quiet_jack(const char *) {}

#ifdef SMF_HAVE_ALSA
void quiet_alsa(const char *, int, const char *, int, const char *, ...) {}
#endif

// JACK and ALSA print their own complaints (no server, no sequencer, a lost connection) on
// standard error; the program reports failures itself.
void silence_libraries()
{
    static std::once_flag once;
    std::call_once(once, [] {
        jack_set_error_function(quiet_jack);
        jack_set_info_function(quiet_jack);
#ifdef SMF_HAVE_ALSA
        snd_lib_error_set_handler(quiet_alsa);
#endif
    });
}

// RtMidi reports through this callback instead of printing or throwing; the device notes that
// the call it made failed.
void note_rtmidi_error(RtMidiError::Type type, const std::string &, void *failed)
{
    if (type != RtMidiError::DEBUG_WARNING)
        static_cast<std::atomic<bool> *>(failed)->store(true);
}

std::string own_prefix()
{
    return "smf_song_" + std::to_string(static_cast<long>(getpid())) + "_";
}

}  // namespace

const char *const own_port_name = "out";

std::string new_client_name()
{
    static std::atomic<unsigned> serial{0};
    return own_prefix() + std::to_string(serial.fetch_add(1) + 1);
}

bool is_own_port(const std::string &name)
{
    const std::string prefix = own_prefix();
    return name.compare(0, prefix.size(), prefix) == 0;
}

std::unique_ptr<RtMidiOut> new_quiet_rtmidi(RtMidi::Api api, const std::string &client,
                                            std::atomic<bool> *failed)
{
    try {
        std::unique_ptr<RtMidiOut> out(new RtMidiOut(api, client));
        if (out->getCurrentApi() != api)
            return nullptr;
        out->setErrorCallback(note_rtmidi_error, failed);
        return out;
    } catch (const RtMidiError &) {
        return nullptr;
    } catch (const std::bad_alloc &) {
        return nullptr;
    }
}

bool rtmidi_send(RtMidiOut &out, std::atomic<bool> *failed, const uint8_t *bytes, size_t length)
{
    failed->store(false);
    try {
        out.sendMessage(bytes, length);
    } catch (const std::exception &) {
        return false;
    }
    return !failed->load();
}

long rtmidi_port_number(RtMidiOut &out, const std::string &name)
{
    unsigned count = out.getPortCount();
    for (unsigned i = 0; i < count; ++i)
        if (out.getPortName(i) == name)
            return static_cast<long>(i);
    return -1;
}

// RtMidi's ALSA constructor prints and throws when there is no sequencer: ask ALSA first.
bool alsa_sequencer_present()
{
#ifdef SMF_HAVE_ALSA
    snd_seq_t *seq = nullptr;
    if (snd_seq_open(&seq, "default", SND_SEQ_OPEN_OUTPUT, SND_SEQ_NONBLOCK) < 0)
        return false;
    snd_seq_close(seq);
    return true;
#else
    return access("/dev/snd/seq", R_OK | W_OK) == 0;
#endif
}

std::unique_ptr<output_device> open_port_device(unsigned index, MMRESULT *result)
{
    silence_libraries();
    if (alsa_sequencer_present())
        return open_alsa_port(index, result);
    return open_jack_port(index, result);
}

std::vector<std::string> list_port_names()
{
    silence_libraries();
    if (alsa_sequencer_present())
        return alsa_port_names();
    return jack_port_names();
}
