// The libjack calls that wait for the server, bounded: a frozen server, or the shared metadata
// lock left held by a client killed inside it, would otherwise keep them waiting for ever (and
// the program with them, deaf to Ctrl+C). Each waits a second at most; a call that has not
// returned by then is left to finish on a thread of its own, which undoes what it made.
#ifndef PLATFORM_BACKENDS_JACK_JACK_CALLS_H
#define PLATFORM_BACKENDS_JACK_JACK_CALLS_H

#include <functional>
#include <string>

#include <jack/jack.h>

namespace smf {

// How an opening went.
enum open_outcome {
    OPEN_CLIENT_OPENED,
    OPEN_CLIENT_NO_SERVER,   // no server runs (none to connect to)
    OPEN_CLIENT_REFUSED,     // a server runs but refused the client (it may be busy)
    OPEN_CLIENT_NO_ANSWER,   // the server did not answer within the bound
};

// The bound of one call, in milliseconds.
constexpr int jack_call_bound_ms = 1000;

// A client of ours named name on the running server (never started for us); null when there is
// none or it did not answer in time, and then *outcome (unless null) says which.
jack_client_t *open_client_bounded(const std::string &name, open_outcome *outcome = nullptr);

// Deactivates and closes client on a thread of its own, then runs after (which may free what the
// client's callbacks use). Waits for it up to the bound when wait is set, not at all otherwise.
void close_client_bounded(jack_client_t *client, std::function<void()> after, bool wait);

}  // namespace smf

#endif
