// A MIDI input on the ALSA sequencer: a client of our own with a writable port, either
// subscribed to a readable port of another client or offered under a name of its own ("smfrec")
// for others to connect to. The port stamps every event with the real time of a queue of ours,
// started with the input: the sequencer's time of arrival, not the time our thread read it. A
// thread of ours waits for events (poll, woken every 50 ms to see whether it should end), turns
// each into bytes and hands them on; it also hears the system's announcements, so that a source
// whose client or port goes away ends the take.
#include <alsa/asoundlib.h>
#include <poll.h>

#include <atomic>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

#include "../../input.h"
#include "../port_clients.h"
#include "sequencer_ports.h"

namespace smf {

namespace {

struct alsa_input final : input_device {
    quiet_alsa quiet;
    snd_seq_t *seq = nullptr;
    snd_midi_event_t *decoder = nullptr;
    int port = -1;
    int queue = -1;
    bool source_chosen = false;
    snd_seq_addr_t source{};
    std::string own;
    std::atomic<bool> running{false};
    std::atomic<bool> source_gone{false};
    input_receive receive = nullptr;
    void *context = nullptr;
    std::thread reader;

    ~alsa_input() override
    {
        stop();
        if (decoder)
            snd_midi_event_free(decoder);
        if (seq)
            snd_seq_close(seq);  // also removes the port, its connections and the queue
    }

    bool start(input_receive to, void *with) override
    {
        receive = to;
        context = with;
        running.store(true);
        try {
            reader = std::thread([this] { read_events(); });
        } catch (const std::system_error &) {
            running.store(false);
            return false;
        }
        return true;
    }

    void stop() override
    {
        running.store(false);
        if (reader.joinable())
            reader.join();
    }

    uint64_t now_us() override
    {
        snd_seq_queue_status_t *status = nullptr;
        if (snd_seq_queue_status_malloc(&status) < 0)
            return 0;
        uint64_t us = 0;
        if (snd_seq_get_queue_status(seq, queue, status) >= 0) {
            const snd_seq_real_time_t *t = snd_seq_queue_status_get_real_time(status);
            us = uint64_t{t->tv_sec} * 1000000u + t->tv_nsec / 1000u;
        }
        snd_seq_queue_status_free(status);
        return us;
    }

    bool gone() override { return source_gone.load(); }
    std::string own_name() override { return own; }

    // An announcement that our source's port or client has gone.
    bool source_left(const snd_seq_event_t &event) const
    {
        if (!source_chosen)
            return false;
        if (event.type == SND_SEQ_EVENT_CLIENT_EXIT)
            return event.data.addr.client == source.client;
        if (event.type == SND_SEQ_EVENT_PORT_EXIT)
            return event.data.addr.client == source.client && event.data.addr.port == source.port;
        if (event.type == SND_SEQ_EVENT_PORT_UNSUBSCRIBED)  // our connection to it was removed
            return event.data.connect.sender.client == source.client && event.data.connect.sender.port == source.port;
        return false;
    }

    void hand_on(snd_seq_event_t *event)
    {
        const uint64_t stamp = snd_seq_ev_is_real(event)
                                   ? uint64_t{event->time.time.tv_sec} * 1000000u + event->time.time.tv_nsec / 1000u
                                   : now_us();
        if (event->type == SND_SEQ_EVENT_SYSEX) {
            // One piece of a system exclusive message, as the sender cut it: the recorder joins them.
            receive(context, static_cast<const uint8_t *>(event->data.ext.ptr), event->data.ext.len, stamp);
            return;
        }
        unsigned char bytes[16];
        long length = snd_midi_event_decode(decoder, bytes, sizeof bytes, event);
        if (length > 0)
            receive(context, bytes, static_cast<uint32_t>(length), stamp);
    }

    void read_events()
    {
        const int count = snd_seq_poll_descriptors_count(seq, POLLIN);
        std::vector<pollfd> fds(count > 0 ? count : 1);
        snd_seq_poll_descriptors(seq, fds.data(), static_cast<unsigned>(fds.size()), POLLIN);
        while (running.load()) {
            if (poll(fds.data(), fds.size(), 50) <= 0)
                continue;
            snd_seq_event_t *event = nullptr;
            while (snd_seq_event_input(seq, &event) >= 0 && event) {
                if (event->source.client == SND_SEQ_CLIENT_SYSTEM) {
                    if (source_left(*event))
                        source_gone.store(true);
                } else {
                    hand_on(event);
                }
                event = nullptr;
            }
        }
    }
};

// Our client, its queue and a writable port stamped with the queue's real time; null when there
// is no sequencer or it refused.
std::unique_ptr<alsa_input> stamped_port(const char *client_name, open_failure *failure)
{
    std::unique_ptr<alsa_input> device(new (std::nothrow) alsa_input);
    if (!device) {
        failure->why = OPEN_NO_MEMORY;
        return nullptr;
    }
    failure->why = OPEN_FAILED;
    int result = snd_seq_open(&device->seq, "default", SND_SEQ_OPEN_DUPLEX, SND_SEQ_NONBLOCK);
    if (result < 0) {
        device->seq = nullptr;
        failure->detail = snd_strerror(result);
        return nullptr;
    }
    snd_seq_set_client_name(device->seq, client_name);
    device->queue = snd_seq_alloc_queue(device->seq);
    snd_seq_port_info_t *info = nullptr;
    if (device->queue < 0 || snd_seq_port_info_malloc(&info) < 0 || snd_midi_event_new(16, &device->decoder) < 0) {
        if (info)
            snd_seq_port_info_free(info);
        device->decoder = nullptr;
        return nullptr;
    }
    snd_midi_event_no_status(device->decoder, 1);  // every message whole, its status byte included
    snd_seq_port_info_set_name(info, "in");
    snd_seq_port_info_set_capability(info, SND_SEQ_PORT_CAP_WRITE | SND_SEQ_PORT_CAP_SUBS_WRITE);
    snd_seq_port_info_set_type(info, SND_SEQ_PORT_TYPE_MIDI_GENERIC | SND_SEQ_PORT_TYPE_APPLICATION);
    snd_seq_port_info_set_timestamping(info, 1);
    snd_seq_port_info_set_timestamp_real(info, 1);
    snd_seq_port_info_set_timestamp_queue(info, device->queue);
    result = snd_seq_create_port(device->seq, info);
    device->port = snd_seq_port_info_get_port(info);
    snd_seq_port_info_free(info);
    if (result < 0) {
        failure->detail = snd_strerror(result);
        return nullptr;
    }
    // The announcements tell us when a source goes; the queue's time starts now.
    snd_seq_connect_from(device->seq, device->port, SND_SEQ_CLIENT_SYSTEM, SND_SEQ_PORT_SYSTEM_ANNOUNCE);
    snd_seq_start_queue(device->seq, device->queue, nullptr);
    snd_seq_drain_output(device->seq);
    failure->why = OPEN_OK;
    return device;
}

std::vector<sequencer_port> readable_ports()
{
    return sequencer_ports(SND_SEQ_PORT_CAP_READ | SND_SEQ_PORT_CAP_SUBS_READ);
}

void list_alsa_sources(std::vector<std::string> *names)
{
    quiet_alsa quiet;
    for (const sequencer_port &p : readable_ports())
        names->push_back(listed_name(p));
}

std::unique_ptr<input_device> open_alsa_source(unsigned index, open_failure *failure)
{
    quiet_alsa quiet;
    std::vector<sequencer_port> ports = readable_ports();
    if (index >= ports.size()) {
        failure->why = OPEN_NO_SUCH_DEVICE;
        return nullptr;
    }
    std::unique_ptr<alsa_input> device = stamped_port(new_client_name().c_str(), failure);
    if (!device)
        return nullptr;
    device->source_chosen = true;
    device->source = {static_cast<unsigned char>(ports[index].client), static_cast<unsigned char>(ports[index].port)};
    if (snd_seq_connect_from(device->seq, device->port, ports[index].client, ports[index].port) < 0) {
        failure->why = OPEN_NO_SUCH_DEVICE;  // gone since it was listed
        return nullptr;
    }
    return device;
}

std::unique_ptr<input_device> open_alsa_own(const char *name, open_failure *failure)
{
    quiet_alsa quiet;
    std::unique_ptr<alsa_input> device = stamped_port(name, failure);
    if (!device)
        return nullptr;
    device->own = std::string(name) + ":in (ALSA " + std::to_string(snd_seq_client_id(device->seq)) + ":" +
                  std::to_string(device->port) + ")";
    return device;
}

}  // namespace

extern const input_backend alsa_seq_input_backend = {"ALSA", list_alsa_sources, open_alsa_source, open_alsa_own};

}  // namespace smf
