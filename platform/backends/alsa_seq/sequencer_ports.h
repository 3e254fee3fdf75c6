// The ports of the ALSA sequencer that are not ours nor the system's, with the capabilities a
// use needs: writable ones for an output, readable ones for an input.
#ifndef PLATFORM_BACKENDS_ALSA_SEQ_SEQUENCER_PORTS_H
#define PLATFORM_BACKENDS_ALSA_SEQ_SEQUENCER_PORTS_H

#include <string>
#include <vector>

namespace smf {

struct sequencer_port {
    int client;
    int port;
    std::string name;
};

// Every port with all the capabilities in wanted (SND_SEQ_PORT_CAP_*), in the sequencer's order
// (client, then port number); empty when there is no sequencer. May throw bad_alloc.
std::vector<sequencer_port> sequencer_ports(unsigned wanted);

// "Client:Port (ALSA 128:0)": the sequencer's names and the port's address.
std::string listed_name(const sequencer_port &port);

}  // namespace smf

#endif
