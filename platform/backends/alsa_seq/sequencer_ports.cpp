// The sequencer's ports, found with its own client and port queries.
#include "sequencer_ports.h"

#include <new>

#include <alsa/asoundlib.h>

#include "../port_clients.h"

namespace smf {

// Opens a sequencer client of its own just for the queries and closes it on every path out. If it
// cannot be opened, the list is empty.
std::vector<sequencer_port> sequencer_ports(unsigned wanted)
{
    std::vector<sequencer_port> ports;
    snd_seq_t *seq = nullptr;
    if (snd_seq_open(&seq, "default", SND_SEQ_OPEN_OUTPUT, SND_SEQ_NONBLOCK) < 0)
        return ports;
    snd_seq_client_info_t *client = nullptr;
    snd_seq_port_info_t *port = nullptr;
    // If only the second allocation fails, the first is freed before the client is closed and
    // bad_alloc is thrown.
    if (snd_seq_client_info_malloc(&client) < 0 || snd_seq_port_info_malloc(&port) < 0) {
        if (client)
            snd_seq_client_info_free(client);
        snd_seq_close(seq);
        throw std::bad_alloc();
    }
    // Our query client, the system client and any client whose name is_own_port accepts are
    // skipped.
    const int self = snd_seq_client_id(seq);
    try {
        // -1 starts the walk at the first client; the port walk below starts the same way.
        snd_seq_client_info_set_client(client, -1);
        while (snd_seq_query_next_client(seq, client) >= 0) {
            const int id = snd_seq_client_info_get_client(client);
            const std::string client_name = snd_seq_client_info_get_name(client);
            if (id == self || id == SND_SEQ_CLIENT_SYSTEM || is_own_port(client_name))
                continue;
            snd_seq_port_info_set_client(port, id);
            snd_seq_port_info_set_port(port, -1);
            while (snd_seq_query_next_port(seq, port) >= 0) {
                // A port needs every bit of wanted, and ports marked not for export are left out.
                if ((snd_seq_port_info_get_capability(port) & wanted) != wanted ||
                    (snd_seq_port_info_get_capability(port) & SND_SEQ_PORT_CAP_NO_EXPORT))
                    continue;
                ports.push_back({id, snd_seq_port_info_get_port(port),
                                 client_name + ":" + snd_seq_port_info_get_name(port)});
            }
        }
    } catch (...) {
        snd_seq_port_info_free(port);
        snd_seq_client_info_free(client);
        snd_seq_close(seq);
        throw;
    }
    snd_seq_port_info_free(port);
    snd_seq_client_info_free(client);
    snd_seq_close(seq);
    return ports;
}

std::string listed_name(const sequencer_port &port)
{
    // Port "Synth:Out" at client 128, port 0 becomes "Synth:Out (ALSA 128:0)".
    return port.name + " (ALSA " + std::to_string(port.client) + ":" + std::to_string(port.port) + ")";
}

}  // namespace smf
