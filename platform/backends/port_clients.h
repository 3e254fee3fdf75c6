// What the port backends share: how our own clients are named, so that listings leave our own
// ports out, and the libraries' complaints kept off the console while we call them.
#ifndef PLATFORM_BACKENDS_PORT_CLIENTS_H
#define PLATFORM_BACKENDS_PORT_CLIENTS_H

#include <string>

namespace smf {

// A fresh name for one of our clients: smf_song_<pid>_<n>. Being unique, no server renames it.
std::string new_client_name();

// True for a port ("client:port") or a client of one of our own.
bool is_own_port(const std::string &name);

// The short name of the output port each device registers.
extern const char *const own_port_name;

// JACK and ALSA print their own complaints (no server, no sequencer, a lost connection) on
// standard error; the program reports failures itself. While one of these lives, the library's
// error and information hooks are ours; the program's own are put back when the last one ends.
// Hooks are process-wide in these libraries: the program's complaints printed from another
// thread meanwhile are lost, so each is held only around the calls that need it.
struct quiet_jack {
    quiet_jack();
    ~quiet_jack();
    quiet_jack(const quiet_jack &) = delete;
    quiet_jack &operator=(const quiet_jack &) = delete;
};
struct quiet_alsa {
    quiet_alsa();
    ~quiet_alsa();
    quiet_alsa(const quiet_alsa &) = delete;
    quiet_alsa &operator=(const quiet_alsa &) = delete;
};

}  // namespace smf

#endif
