/*
 * Names our clients by process id and a counter, and swaps the libraries' print hooks under one
 * mutex with a count per library, so that nested or concurrent holders share one swap and the
 * hooks the first saved are the ones put back.
 */
#include "port_clients.h"

#include <atomic>
#include <mutex>
#include <unistd.h>

#ifdef SMF_HAVE_JACK
#include <jack/jack.h>
#endif
#ifdef SMF_HAVE_ALSA
#include <alsa/asoundlib.h>
#endif

namespace smf {

namespace {

std::string own_prefix()
{
    // The trailing underscore keeps pid 12's names from matching the prefix of pid 123.
    return "smf_song_" + std::to_string(static_cast<long>(getpid())) + "_";
}

// The hooks are swapped when the first holder comes and put back when the last one goes, so
// that two playbacks on two threads do not put back each other's.
std::mutex hooks_lock;
int jack_holders = 0;
int alsa_holders = 0;

#ifdef SMF_HAVE_JACK
void ignore_jack(const char *) {}
void (*saved_jack_error)(const char *) = nullptr;
void (*saved_jack_info)(const char *) = nullptr;
#endif

#ifdef SMF_HAVE_ALSA
void ignore_alsa(const char *, int, const char *, int, const char *, ...) {}
snd_lib_error_handler_t saved_alsa = nullptr;
#endif

}  // namespace

const char *const own_port_name = "out";

std::string new_client_name()
{
    static std::atomic<unsigned> serial{0};
    // fetch_add returns the old value, so the first name ends in _1; being atomic, two threads
    // never get the same number.
    return own_prefix() + std::to_string(serial.fetch_add(1) + 1);
}

bool is_own_port(const std::string &name)
{
    const std::string prefix = own_prefix();
    // A name shorter than the prefix compares unequal, so it is not ours.
    return name.compare(0, prefix.size(), prefix) == 0;
}

quiet_jack::quiet_jack()
{
    std::lock_guard<std::mutex> hold(hooks_lock);
    // Only the first holder saves and swaps; later ones just count.
    if (jack_holders++ > 0)
        return;
#ifdef SMF_HAVE_JACK
    saved_jack_error = jack_error_callback;
    saved_jack_info = jack_info_callback;
    jack_set_error_function(ignore_jack);
    jack_set_info_function(ignore_jack);
#endif
}

quiet_jack::~quiet_jack()
{
    std::lock_guard<std::mutex> hold(hooks_lock);
    // Only the last holder puts back what the first saved.
    if (--jack_holders > 0)
        return;
#ifdef SMF_HAVE_JACK
    jack_set_error_function(saved_jack_error);
    jack_set_info_function(saved_jack_info);
#endif
}

quiet_alsa::quiet_alsa()
{
    std::lock_guard<std::mutex> hold(hooks_lock);
    if (alsa_holders++ > 0)
        return;
#ifdef SMF_HAVE_ALSA
    saved_alsa = snd_lib_error;
    snd_lib_error_set_handler(ignore_alsa);
#endif
}

quiet_alsa::~quiet_alsa()
{
    std::lock_guard<std::mutex> hold(hooks_lock);
    if (--alsa_holders > 0)
        return;
#ifdef SMF_HAVE_ALSA
    snd_lib_error_set_handler(saved_alsa);
#endif
}

}  // namespace smf
