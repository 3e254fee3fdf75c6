// A port on the ALSA sequencer. The ports are found through RtMidi, under the names and in the
// order it lists them; messages go out through a sequencer client of our own. RtMidi would make
// a whole system exclusive message one sequencer event, which the sequencer refuses or drops
// once it is a few kilobytes long, and it refuses a piece of one: our client sends such a
// message in pieces (sysex_pieces.h). The client is opened without blocking, so a send is bounded
// by itself: a full pool is waited out for a second at most.
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <new>
#include <thread>
#include <vector>

#include <RtMidi.h>
#include <alsa/asoundlib.h>

#include "port_backends.h"
#include "sysex_pieces.h"

namespace {

// RtMidi reports through this callback instead of printing or throwing.
void note_rtmidi_error(RtMidiError::Type type, const std::string &, void *failed)
{
    if (type != RtMidiError::DEBUG_WARNING)
        static_cast<std::atomic<bool> *>(failed)->store(true);
}

// An RtMidi output on the sequencer, used only to list its ports; null when it cannot be made.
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

// RtMidi's ALSA port names end with the port's sequencer address: "... client:port".
bool sequencer_address(const std::string &name, int *client, int *port)
{
    size_t space = name.rfind(' ');
    if (space == std::string::npos)
        return false;
    char rest = 0;
    return std::sscanf(name.c_str() + space + 1, "%d:%d%c", client, port, &rest) == 2;
}

struct alsa_port final : output_device {
    snd_seq_t *seq = nullptr;
    snd_midi_event_t *coder = nullptr;  // turns channel messages into sequencer events
    int port = -1;
    std::mutex lock;

    ~alsa_port() override
    {
        if (coder)
            snd_midi_event_free(coder);
        if (seq)
            snd_seq_close(seq);  // also removes the port and its connection
    }

    bool send(const uint8_t *bytes, size_t length) override
    {
        if (length == 0)
            return false;
        std::lock_guard<std::mutex> hold(lock);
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

// The sequencer's ports as RtMidi lists them, ours left out.
std::vector<std::string> other_ports(RtMidiOut &out)
{
    std::vector<std::string> ports;
    unsigned count = out.getPortCount();
    for (unsigned i = 0; i < count; ++i) {
        std::string name = out.getPortName(i);
        if (!name.empty() && !is_own_port(name))
            ports.push_back(name);
    }
    return ports;
}

// The name of the port at index among the sequencer's ports that are not ours, as RtMidi lists
// them; empty when there is none.
std::string listed_port(unsigned index, MMRESULT *result)
{
    std::atomic<bool> failed{false};
    std::unique_ptr<RtMidiOut> lister = new_quiet_rtmidi(RtMidi::LINUX_ALSA, new_client_name(), &failed);
    if (!lister) {
        *result = MMSYSERR_ERROR;
        return "";
    }
    std::vector<std::string> ports = other_ports(*lister);
    *result = MMSYSERR_BADDEVICEID;
    return index < ports.size() ? ports[index] : "";
}

}  // namespace

const bool alsa_ports_built = true;

std::vector<std::string> alsa_port_names()
{
    std::atomic<bool> failed{false};
    std::unique_ptr<RtMidiOut> out = new_quiet_rtmidi(RtMidi::LINUX_ALSA, new_client_name(), &failed);
    if (!out)
        return {};
    try {
        return other_ports(*out);
    } catch (const std::bad_alloc &) {
        return {};
    }
}

std::unique_ptr<output_device> open_alsa_port(unsigned index, MMRESULT *result)
{
    std::string name;
    try {
        name = listed_port(index, result);
    } catch (const std::bad_alloc &) {
        *result = MMSYSERR_NOMEM;
        return nullptr;
    }
    int client = 0, destination = 0;
    if (name.empty() || !sequencer_address(name, &client, &destination))
        return nullptr;

    std::unique_ptr<alsa_port> device(new (std::nothrow) alsa_port);
    if (!device) {
        *result = MMSYSERR_NOMEM;
        return nullptr;
    }
    *result = MMSYSERR_ERROR;
    if (snd_seq_open(&device->seq, "default", SND_SEQ_OPEN_OUTPUT, SND_SEQ_NONBLOCK) < 0) {
        device->seq = nullptr;
        return nullptr;
    }
    snd_seq_set_client_name(device->seq, new_client_name().c_str());
    device->port = snd_seq_create_simple_port(device->seq, own_port_name,
                                              SND_SEQ_PORT_CAP_READ | SND_SEQ_PORT_CAP_SUBS_READ,
                                              SND_SEQ_PORT_TYPE_MIDI_GENERIC | SND_SEQ_PORT_TYPE_APPLICATION);
    if (device->port < 0)
        return nullptr;
    if (snd_midi_event_new(16, &device->coder) < 0) {
        device->coder = nullptr;
        *result = MMSYSERR_NOMEM;
        return nullptr;
    }
    // The port may have gone since it was listed: then the connection fails.
    if (snd_seq_connect_to(device->seq, device->port, client, destination) < 0) {
        *result = MMSYSERR_BADDEVICEID;
        return nullptr;
    }
    *result = MMSYSERR_NOERROR;
    return device;
}
