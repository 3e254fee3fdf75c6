// The MIDI ports a JACK server offers, to an output (its inputs) or to an input (its outputs), as
// the JACK backends number them.
#include "jack_inputs.h"

#include <chrono>
#include <cstdio>
#include <new>
#include <thread>

#include "../port_clients.h"
#include "jack_calls.h"
#include "translation.h"

namespace smf {

std::vector<std::string> jack_midi_ports(jack_client_t *client, unsigned long direction)
{
    std::vector<std::string> names;
    const char **ports = jack_get_ports(client, nullptr, JACK_DEFAULT_MIDI_TYPE, direction);
    if (!ports)
        return names;
    try {
        for (const char **p = ports; *p; ++p)
            if (!is_own_port(*p))
                names.push_back(*p);
    } catch (...) {
        jack_free(ports);
        throw;
    }
    jack_free(ports);
    return names;
}

// A busy server (other clients registering, a cycle running late) may refuse a client or answer
// late: the listing tries again until the bound has passed, and says so when the server never
// answered, instead of listing nothing as if it had no port.
void list_jack_midi_ports(std::vector<std::string> *names, unsigned long direction)
{
    quiet_jack quiet;
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::milliseconds(jack_call_bound_ms);
    jack_client_t *lister = nullptr;
    open_outcome outcome = OPEN_CLIENT_NO_SERVER;
    for (;;) {
        // Never starting a server: with none running this fails at once, and nothing is said.
        lister = open_client_bounded(new_client_name() + "_list", &outcome);
        if (lister || outcome == OPEN_CLIENT_NO_SERVER || outcome == OPEN_CLIENT_NO_ANSWER ||
            std::chrono::steady_clock::now() >= give_up)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    if (!lister) {
        if (outcome != OPEN_CLIENT_NO_SERVER)
            std::fprintf(stderr, translated("JACKサーバーが%d秒以内に応答しませんでした (JACKのポートは一覧にありません)\n"),
                         jack_call_bound_ms / 1000);
        return;
    }
    try {
        for (const std::string &port : jack_midi_ports(lister, direction))
            names->push_back(port + jack_name_suffix);
    } catch (const std::bad_alloc &) {
        close_client_bounded(lister, nullptr, true);
        throw;
    }
    close_client_bounded(lister, nullptr, true);
}

std::vector<std::string> jack_midi_inputs(jack_client_t *client)
{
    return jack_midi_ports(client, JackPortIsInput);
}

void list_jack_ports(std::vector<std::string> *names)
{
    list_jack_midi_ports(names, JackPortIsInput);
}

}  // namespace smf
