// A MIDI input on a running JACK server, through a client of our own: either connected to one
// of the server's MIDI outputs, or offering a port of its own ("smfrec:in") for others to
// connect to. The process callback hands each event of the period to the receiver as it is,
// stamped with its frame (the period's first frame plus its offset) turned into JACK's
// microseconds: the time the server gave it, not the time a thread happened to read it.
#include <atomic>
#include <chrono>
#include <new>
#include <thread>

#include <jack/jack.h>
#include <jack/midiport.h>

#include "../../input.h"
#include "../port_clients.h"
#include "jack_calls.h"
#include "jack_sources.h"

namespace smf {

namespace {

// What the callbacks use, apart from the device so that it can outlive it while a client that
// did not answer is closed on a thread of its own.
struct input_shared {
    jack_client_t *client = nullptr;
    jack_port_t *port = nullptr;
    std::atomic<void *> context{nullptr};
    std::atomic<input_receive> receive{nullptr};
    std::atomic<int> busy{0};               // the process callback is handing packets over
    std::atomic<bool> gone{false};
    std::atomic<bool> connected{false};
    bool source_chosen = false;             // the breaking of our connection means the source left
};

int on_cycle(jack_nframes_t frames, void *arg)
{
    input_shared &s = *static_cast<input_shared *>(arg);
    // Sequentially consistent with stop(): either this cycle sees the receiver cleared, or
    // stop sees it busy and waits for it.
    s.busy.store(1);
    const input_receive receive = s.receive.load();
    if (receive) {
        void *context = s.context.load();
        void *buffer = jack_port_get_buffer(s.port, frames);
        const jack_nframes_t first = jack_last_frame_time(s.client);
        const uint32_t count = jack_midi_get_event_count(buffer);
        for (uint32_t i = 0; i < count; ++i) {
            jack_midi_event_t event;
            if (jack_midi_event_get(&event, buffer, i) != 0 || event.size == 0)
                continue;
            receive(context, event.buffer, static_cast<uint32_t>(event.size),
                    static_cast<uint64_t>(jack_frames_to_time(s.client, first + event.time)));
        }
    }
    s.busy.store(0);
    return 0;
}

void note_shutdown(void *arg)
{
    static_cast<input_shared *>(arg)->gone.store(true);
}

void note_connection(jack_port_id_t a, jack_port_id_t b, int made, void *arg)
{
    input_shared &s = *static_cast<input_shared *>(arg);
    if (!s.source_chosen)
        return;
    if (jack_port_by_id(s.client, a) != s.port && jack_port_by_id(s.client, b) != s.port)
        return;
    if (made)
        s.connected.store(true);
    else if (s.connected.load())
        s.gone.store(true);
}

struct jack_input final : input_device {
    quiet_jack quiet;
    input_shared *shared = nullptr;

    ~jack_input() override
    {
        if (!shared)
            return;
        stop();
        input_shared *handed = shared;
        close_client_bounded(handed->client, [handed] { delete handed; }, true);
    }

    bool start(input_receive receive, void *context) override
    {
        shared->context.store(context);
        shared->receive.store(receive);
        return true;
    }

    void stop() override
    {
        shared->receive.store(nullptr);
        // A callback under way ends within its period; a frozen server is not waited for long.
        const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(1);
        while (shared->busy.load() && std::chrono::steady_clock::now() < give_up)
            std::this_thread::sleep_for(std::chrono::microseconds(200));
    }

    uint64_t now_us() override { return static_cast<uint64_t>(jack_get_time()); }
    bool gone() override { return shared->gone.load(); }
    std::string own_name() override { return shared->source_chosen ? std::string() : jack_port_name(shared->port); }
};

// A client called client_name with an input port "in", callbacks set and running; null when
// the server is not there or refused.
std::unique_ptr<jack_input> running_client(const std::string &client_name, bool source_chosen, open_failure *failure)
{
    std::unique_ptr<jack_input> device(new (std::nothrow) jack_input);
    if (device)
        device->shared = new (std::nothrow) input_shared;
    if (!device || !device->shared) {
        failure->why = OPEN_NO_MEMORY;
        return nullptr;
    }
    input_shared &s = *device->shared;
    s.source_chosen = source_chosen;
    failure->why = OPEN_NO_SUCH_DEVICE;
    s.client = open_client_bounded(client_name);
    if (!s.client) {
        delete device->shared;
        device->shared = nullptr;
        return nullptr;
    }
    failure->why = OPEN_FAILED;
    s.port = jack_port_register(s.client, "in", JACK_DEFAULT_MIDI_TYPE, JackPortIsInput, 0);
    if (!s.port)
        return nullptr;
    jack_set_process_callback(s.client, on_cycle, &s);
    jack_on_shutdown(s.client, note_shutdown, &s);
    jack_set_port_connect_callback(s.client, note_connection, &s);
    if (jack_activate(s.client) != 0)
        return nullptr;
    failure->why = OPEN_OK;
    return device;
}

std::unique_ptr<input_device> open_jack_source(unsigned index, open_failure *failure)
{
    quiet_jack quiet;
    std::unique_ptr<jack_input> device = running_client(new_client_name(), true, failure);
    if (!device)
        return nullptr;
    input_shared &s = *device->shared;
    std::string source;
    try {
        std::vector<std::string> sources = jack_midi_sources(s.client);
        if (index < sources.size())
            source = sources[index];
    } catch (const std::bad_alloc &) {
        failure->why = OPEN_NO_MEMORY;
        return nullptr;
    }
    if (source.empty() || jack_connect(s.client, source.c_str(), jack_port_name(s.port)) != 0) {
        failure->why = OPEN_NO_SUCH_DEVICE;
        return nullptr;
    }
    // The connection shows in the graph once the server has run a cycle with it.
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(1);
    while (!jack_port_connected_to(s.port, source.c_str())) {
        if (s.gone.load() || std::chrono::steady_clock::now() >= give_up) {
            failure->why = OPEN_FAILED;
            return nullptr;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    s.connected.store(true);
    return device;
}

std::unique_ptr<input_device> open_jack_own(const char *name, open_failure *failure)
{
    quiet_jack quiet;
    return running_client(name, false, failure);
}

}  // namespace

extern const input_backend jack_input_backend = {"JACK", list_jack_sources, open_jack_source, open_jack_own};

}  // namespace smf
