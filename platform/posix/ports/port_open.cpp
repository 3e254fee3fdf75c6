// Devices 1 to N: the system's MIDI output ports. The ALSA sequencer is used where the system has
// one (and this build has its backend), a running JACK server otherwise; a JACK server is never
// started.
#include <mutex>
#include <new>
#include <unistd.h>

#ifdef SMF_HAVE_JACK
#include <jack/jack.h>
#endif
#ifdef SMF_HAVE_ALSA
#include <alsa/asoundlib.h>
#endif

#include "port_backends.h"

namespace {

#ifdef SMF_HAVE_JACK
void quiet_jack(const char *) {}
#endif

#ifdef SMF_HAVE_ALSA
void quiet_alsa(const char *, int, const char *, int, const char *, ...) {}
#endif

// JACK and ALSA print their own complaints (no server, no sequencer, a lost connection) on
// standard error; the program reports failures itself.
void silence_libraries()
{
    static std::once_flag once;
    std::call_once(once, [] {
#ifdef SMF_HAVE_JACK
        jack_set_error_function(quiet_jack);
        jack_set_info_function(quiet_jack);
#endif
#ifdef SMF_HAVE_ALSA
        snd_lib_error_set_handler(quiet_alsa);
#endif
    });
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
    if (alsa_ports_built && alsa_sequencer_present())
        return open_alsa_port(index, result);
    return open_jack_port(index, result);
}

std::vector<std::string> list_port_names()
{
    silence_libraries();
    if (alsa_ports_built && alsa_sequencer_present())
        return alsa_port_names();
    return jack_port_names();
}
