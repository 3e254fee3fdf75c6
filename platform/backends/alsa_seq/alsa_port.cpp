// A port on the ALSA sequencer. The ports are found with the sequencer's own client and port
// queries and addressed by client:port; messages go out through a sequencer client of our own.
// A whole system exclusive message as one sequencer event is refused or dropped once it is a few
// kilobytes long: our client sends such a message in pieces (sysex_pieces.h). The client is
// opened without blocking, so a send is bounded by itself: a full pool is waited out for a second
// at most.
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <memory>
#include <mutex>
#include <new>
#include <thread>
#include <vector>

#include <alsa/asoundlib.h>

#include "../../devices.h"
#include "../byte_device.h"
#include "../port_clients.h"
#include "sequencer_ports.h"
#include "sysex_pieces.h"

namespace smf {

namespace {

struct alsa_port final : byte_device {
    quiet_alsa quiet;  // alsa-lib may complain about a lost connection while the port is open
    snd_seq_t *seq = nullptr;
    snd_midi_event_t *coder = nullptr;  // turns channel messages into sequencer events
    int port = -1;
    // The receiving port may go (its client ends) while we play into it: the sequencer then drops
    // our connection and delivers to no one. Looked at now and then, not on every message.
    std::chrono::steady_clock::time_point looked{};
    bool unplugged = false;
    std::mutex lock;

    ~alsa_port() override
    {
        if (coder)
            snd_midi_event_free(coder);
        if (seq)
            snd_seq_close(seq);  // also removes the port and its connection
    }

    bool send_bytes(const uint8_t *bytes, size_t length, due_time) override
    {
        if (length == 0)
            return false;
        std::lock_guard<std::mutex> hold(lock);
        if (receiver_gone())
            return false;
        // A system exclusive message, or bytes that continue one (an F7 escape's body), go as
        // they are; anything else is one or more whole messages.
        if (bytes[0] == 0xF0 || !(bytes[0] & 0x80))
            return send_pieces(bytes, length);
        snd_midi_event_reset_encode(coder);
        size_t at = 0;
        while (at < length) {
            snd_seq_event_t event;
            snd_seq_ev_clear(&event);
            long used = snd_midi_event_encode(coder, bytes + at, static_cast<long>(length - at), &event);
            if (used <= 0 || event.type == SND_SEQ_EVENT_NONE)
                return false;  // not a whole message
            at += static_cast<size_t>(used);
            if (!output(&event))
                return false;
        }
        return true;
    }

    bool send_pieces(const uint8_t *bytes, size_t length)
    {
        const auto first = std::chrono::steady_clock::now();
        const size_t count = piece_count(length, alsa_sysex_piece);
        for (size_t i = 0; i < count; ++i) {
            byte_span piece = piece_at(length, alsa_sysex_piece, i);
            std::this_thread::sleep_until(first + std::chrono::microseconds(piece_due_us(piece.offset)));
            snd_seq_event_t event;
            snd_seq_ev_clear(&event);
            // The sequencer copies the bytes during the call; it does not write to them.
            snd_seq_ev_set_sysex(&event, static_cast<unsigned>(piece.count),
                                 const_cast<uint8_t *>(bytes + piece.offset));
            if (!output(&event))
                return false;
        }
        return true;
    }

    // True once our port has no subscriber left: the receiver went away.
    bool receiver_gone()
    {
        const auto now = std::chrono::steady_clock::now();
        if (unplugged || now - looked < std::chrono::milliseconds(100))
            return unplugged;
        looked = now;
        snd_seq_query_subscribe_t *query = nullptr;
        if (snd_seq_query_subscribe_malloc(&query) < 0)
            return false;
        snd_seq_addr_t self = {static_cast<unsigned char>(snd_seq_client_id(seq)), static_cast<unsigned char>(port)};
        snd_seq_query_subscribe_set_root(query, &self);
        snd_seq_query_subscribe_set_type(query, SND_SEQ_QUERY_SUBS_READ);
        snd_seq_query_subscribe_set_index(query, 0);
        unplugged = snd_seq_query_port_subscribers(seq, query) < 0;
        snd_seq_query_subscribe_free(query);
        return unplugged;
    }

    // Straight to the port's subscribers, now.
    bool output(snd_seq_event_t *event)
    {
        snd_seq_ev_set_source(event, port);
        snd_seq_ev_set_subs(event);
        snd_seq_ev_set_direct(event);
        const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(1);
        for (;;) {
            int result = snd_seq_event_output_direct(seq, event);
            if (result >= 0)
                return true;
            if (result != -EAGAIN || std::chrono::steady_clock::now() >= give_up)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
};

// A port that takes MIDI from others: writable by subscription.
std::vector<sequencer_port> writable_ports()
{
    return sequencer_ports(SND_SEQ_PORT_CAP_WRITE | SND_SEQ_PORT_CAP_SUBS_WRITE);
}

void list_alsa_ports(std::vector<std::string> *names)
{
    quiet_alsa quiet;
    for (const sequencer_port &p : writable_ports())
        names->push_back(listed_name(p));
}

std::unique_ptr<device> open_alsa_port(unsigned index, const open_request &, open_failure *failure)
{
    quiet_alsa quiet;
    std::vector<sequencer_port> ports = writable_ports();
    if (index >= ports.size()) {
        failure->why = OPEN_NO_SUCH_DEVICE;
        return nullptr;
    }
    const sequencer_port target = ports[index];

    std::unique_ptr<alsa_port> device(new (std::nothrow) alsa_port);
    if (!device) {
        failure->why = OPEN_NO_MEMORY;
        return nullptr;
    }
    failure->why = OPEN_FAILED;
    int result = snd_seq_open(&device->seq, "default", SND_SEQ_OPEN_OUTPUT, SND_SEQ_NONBLOCK);
    if (result < 0) {
        device->seq = nullptr;
        failure->detail = snd_strerror(result);
        return nullptr;
    }
    snd_seq_set_client_name(device->seq, new_client_name().c_str());
    device->port = snd_seq_create_simple_port(device->seq, own_port_name,
                                              SND_SEQ_PORT_CAP_READ | SND_SEQ_PORT_CAP_SUBS_READ,
                                              SND_SEQ_PORT_TYPE_MIDI_GENERIC | SND_SEQ_PORT_TYPE_APPLICATION);
    if (device->port < 0) {
        failure->detail = snd_strerror(device->port);
        return nullptr;
    }
    if (snd_midi_event_new(16, &device->coder) < 0) {
        device->coder = nullptr;
        failure->why = OPEN_NO_MEMORY;
        return nullptr;
    }
    // The port may have gone since it was listed: then the connection fails.
    if (snd_seq_connect_to(device->seq, device->port, target.client, target.port) < 0) {
        failure->why = OPEN_NO_SUCH_DEVICE;
        return nullptr;
    }
    failure->why = OPEN_OK;
    return device;
}

}  // namespace

extern const backend alsa_seq_backend = {"ALSA", DEVICE_OUTPUT, list_alsa_ports, open_alsa_port};

}  // namespace smf
