// A port on a running JACK server, through a client of our own.
//
// Each message is stamped with the time on the server's clock at which it is to reach the
// receiver: its due time on the playback's clock, carried over through both clocks read as it is
// sent, plus a constant latency (one period and an allowance for a sender woken late). The process
// callback writes it into the period that holds that time, at its offset there by the period's own
// start and end (jack_placement.h). Every message, the first one included, thus reaches a receiver
// the same time after it was due, to a frame, instead of at the start of whichever period comes
// next (up to a period of jitter); the player's own wake-up jitter does not reach the wire. The
// sender hands messages over through a lock-free ring buffer; when it has no room, a send waits a
// bounded time for cycles to drain it and fails if none come, so a gone or frozen server never
// holds the player.
//
// One JACK MIDI event holds one whole message, and the server's port buffer limits its size
// (jack_midi_max_event_size, 32,720 bytes with jackd2 1.9.21 at any period): a longer system
// exclusive message fails as a send instead of being cut or lost without a word.
//
// Closing asks the server to remove the client and so waits for it: a second when it is gone,
// for ever while it is frozen. When it runs no cycle within the bound, the client is closed on a
// thread of its own and the device is released at once.
#include <atomic>
#include <chrono>
#include <cstring>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>

#include <jack/jack.h>
#include <jack/midiport.h>
#include <jack/ringbuffer.h>

#include "../../clock.h"
#include "../../devices.h"
#include "../byte_device.h"
#include "../port_clients.h"
#include "jack_calls.h"
#include "jack_inputs.h"
#include "jack_placement.h"
#include "translation.h"

namespace smf {

namespace {

// Room for the longest message JACK can carry with plenty to spare, and for thousands of short
// messages queued in a burst (each takes its header and three bytes).
constexpr size_t ring_bytes = 1 << 18;

// A sender woken this much after a message's due time still gets it to the receiver at its
// constant latency: the player at real-time priority stays well within it, even on a busy machine.
constexpr uint64_t late_allowance_us = 2000;

// What goes into the ring before each message's bytes.
struct queued {
    uint64_t target_us;  // when it is to reach the receiver, on the server's clock
    uint32_t size;
};

// What the process callback reads and writes, apart from the device so that it can outlive it
// while a client that did not answer is closed on a thread of its own.
struct port_shared {
    jack_client_t *client = nullptr;
    jack_port_t *port = nullptr;
    jack_ringbuffer_t *ring = nullptr;
    std::atomic<uint64_t> cycles{0};
    std::atomic<bool> gone{false};
    // The receiving port went away (its client ended or the connection was broken): the server
    // tells us at once, where the graph a send looks at follows only once the server has dropped it.
    std::atomic<bool> unplugged{false};
    std::atomic<bool> connected{false};  // the connection to the receiver has been made
    std::atomic<size_t> largest{0};  // the longest message one period's buffer takes

    ~port_shared()
    {
        if (ring)
            jack_ringbuffer_free(ring);
    }
};

struct jack_port final : byte_device {
    // libjack reports a server that went away from its own threads, at any time while the client
    // is open: its complaints are kept off the console for as long as the device lives.
    quiet_jack quiet;
    std::unique_ptr<port_shared> shared;
    clock *timing = nullptr;           // the playback's clock, which due times refer to
    bool active = false;               // the client runs: its count moves with the server
    std::chrono::milliseconds bound{250};
    uint64_t latency_us = 0;           // from a message's due time to its arrival, set as it opens

    std::mutex lock;                   // guards what follows
    uint64_t last_target = 0;          // of the message queued last: targets never run backwards
    bool stalled = false;              // a send gave up while the count stood at stalled_cycle
    uint64_t stalled_cycle = 0;

    std::string refusal;               // why the last message was refused, for the program to say

    ~jack_port() override;
    bool send_bytes(const uint8_t *bytes, size_t length, due_time due) override;
    std::string failure_detail() override { return refusal; }
};

// This period's start and end on the server's clock, as the server estimates them for every
// client of the cycle (a receiver turns its frames into times by the same figures).
void period_times(const port_shared &s, jack_nframes_t frames, jack_time_t *start, jack_time_t *next)
{
    jack_nframes_t first;
    float period_us;
    if (jack_get_cycle_times(s.client, &first, start, next, &period_us) == 0 && *next > *start)
        return;
    *start = jack_frames_to_time(s.client, jack_last_frame_time(s.client));
    *next = jack_frames_to_time(s.client, jack_last_frame_time(s.client) + frames);
}

// Moves the messages due in this period from the ring into the port's buffer, each at its
// offset; a message due earlier (sent late, or held back by a full buffer) goes at the first
// free offset, so that the order holds. Messages for later periods stay in the ring.
int on_cycle(jack_nframes_t frames, void *arg)
{
    port_shared &s = *static_cast<port_shared *>(arg);
    void *buffer = jack_port_get_buffer(s.port, frames);
    jack_midi_clear_buffer(buffer);
    s.largest.store(jack_midi_max_event_size(buffer), std::memory_order_relaxed);
    jack_time_t start, next;
    period_times(s, frames, &start, &next);
    jack_nframes_t at = 0;
    for (;;) {
        queued head;
        if (jack_ringbuffer_peek(s.ring, reinterpret_cast<char *>(&head), sizeof head) < sizeof head)
            break;
        if (jack_ringbuffer_read_space(s.ring) < sizeof head + head.size)
            break;  // its bytes are still being written
        const jack_nframes_t offset = offset_in_period(head.target_us, start, next, frames);
        if (offset >= frames)
            break;  // due in a later period
        if (offset > at)
            at = offset;
        // Checked first: a refused reservation makes the library print a complaint.
        if (jack_midi_max_event_size(buffer) < head.size)
            break;  // this period's buffer is full: the next one takes it
        jack_midi_data_t *place = jack_midi_event_reserve(buffer, at, head.size);
        if (!place)
            break;
        jack_ringbuffer_read_advance(s.ring, sizeof head);
        jack_ringbuffer_read(s.ring, reinterpret_cast<char *>(place), head.size);
    }
    s.cycles.fetch_add(1, std::memory_order_release);
    return 0;
}

void note_shutdown(void *arg)
{
    static_cast<port_shared *>(arg)->gone.store(true);
}

// A connection of our port made or broken: once made, its breaking means the receiver is gone.
void note_connection(jack_port_id_t a, jack_port_id_t b, int made, void *arg)
{
    port_shared &s = *static_cast<port_shared *>(arg);
    // Called on the client's notification thread, where asking the client is allowed.
    if (jack_port_by_id(s.client, a) != s.port && jack_port_by_id(s.client, b) != s.port)
        return;
    if (made)
        s.connected.store(true);
    else if (s.connected.load())
        s.unplugged.store(true);
}

// Waits until need bytes fit in the ring; false when the server is gone or runs no cycles
// within the bound, and at once while the count still stands where a send last gave up.
bool wait_for_room(jack_port &device, size_t need)
{
    port_shared &s = *device.shared;
    const auto deadline = std::chrono::steady_clock::now() + device.bound;
    uint64_t now = s.cycles.load(std::memory_order_acquire);
    while (jack_ringbuffer_write_space(s.ring) < need) {
        if (s.gone.load() || (device.stalled && device.stalled_cycle == now))
            return false;
        if (std::chrono::steady_clock::now() >= deadline) {
            device.stalled = true;
            device.stalled_cycle = now;
            return false;
        }
        std::this_thread::sleep_for(std::chrono::microseconds(500));
        now = s.cycles.load(std::memory_order_acquire);
    }
    device.stalled = false;
    return true;
}

// The server's clock and the playback's read together: the server's twice around the playback's,
// again when something came between (the thread was preempted), so that the pair is one moment.
clock_pair read_clocks(clock &timing)
{
    clock_pair now{};
    for (int attempt = 0; attempt < 3; ++attempt) {
        const jack_time_t before = jack_get_time();
        now.playback_us = timing.now_us();
        const jack_time_t after = jack_get_time();
        now.server_us = before + (after - before) / 2;
        if (after - before < 20)
            break;
    }
    return now;
}

// When the message is to reach the receiver: its due time, or now for one that goes as soon as it
// can, plus the latency.
uint64_t target_of(jack_port &device, due_time due)
{
    if (!due.timed || !device.timing)
        return jack_get_time() + device.latency_us;
    return target_time(read_clocks(*device.timing), due.due_ms, device.latency_us);
}

bool jack_port::send_bytes(const uint8_t *bytes, size_t length, due_time due)
{
    port_shared &s = *shared;
    // A message longer than one period's buffer holds cannot leave whole.
    const size_t largest = s.largest.load(std::memory_order_relaxed);
    if (length == 0 || length > largest) {
        std::lock_guard<std::mutex> hold(lock);
        char text[160];
        std::snprintf(text, sizeof text, translated("JACK: %zu バイトのメッセージは送れません (1 イベントは %zu バイトまで)"),
                      static_cast<size_t>(length), largest);
        refusal = text;
        return false;
    }
    const size_t need = sizeof(queued) + length;
    std::lock_guard<std::mutex> hold(lock);
    // Nothing goes into a port that no longer leads anywhere.
    if (s.gone.load() || s.unplugged.load() || jack_port_connected(s.port) <= 0)
        return false;
    if (!wait_for_room(*this, need))
        return false;
    // The period that holds a message sent on time (or late by less than the allowance) has not
    // begun: it is written at its own offset there; a later one goes at the start of the next.
    uint64_t target = target_of(*this, due);
    if (target < last_target)
        target = last_target;
    last_target = target;
    const queued head{target, static_cast<uint32_t>(length)};
    // The callback takes a message only once its bytes are all there.
    jack_ringbuffer_write(s.ring, reinterpret_cast<const char *>(&head), sizeof head);
    jack_ringbuffer_write(s.ring, reinterpret_cast<const char *>(bytes), length);
    return true;
}

// True when the server ran its cycles until every queued message had left and the receiver had
// a cycle to take the last of them, within the bound.
bool let_queue_drain(const port_shared &s, std::chrono::milliseconds bound)
{
    const auto deadline = std::chrono::steady_clock::now() + bound;
    bool emptied = false;
    uint64_t emptied_at = 0;
    while (!s.gone.load()) {
        const uint64_t now = s.cycles.load(std::memory_order_acquire);
        if (!emptied && jack_ringbuffer_read_space(s.ring) == 0) {
            emptied = true;
            emptied_at = now;
        }
        if (emptied && now >= emptied_at + 2)
            return true;
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}

// The shared part is freed once the client is closed, on the closing thread: its callbacks may run
// until then. A client whose server ran no cycle within the bound is not waited for at all.
jack_port::~jack_port()
{
    std::unique_ptr<port_shared> open = std::move(shared);
    if (!open)
        return;
    const bool drained = !active || let_queue_drain(*open, bound);
    jack_client_t *client = open->client;
    port_shared *handed = open.release();
    close_client_bounded(client, [handed] { delete handed; }, drained);
}

// The name of the index-th MIDI input of the server (an output for us), or "" when there is none.
std::string nth_input(jack_client_t *client, unsigned index)
{
    try {
        std::vector<std::string> inputs = jack_midi_inputs(client);
        return index < inputs.size() ? inputs[index] : std::string();
    } catch (const std::bad_alloc &) {
        return std::string();
    }
}

// A new connection shows in the graph the client sees once the server has run a cycle with it;
// the callback has then also measured the port's buffer.
bool wait_for_connection(const jack_port &device, const std::string &target)
{
    const port_shared &s = *device.shared;
    const auto deadline = std::chrono::steady_clock::now() + device.bound;
    while (!jack_port_connected_to(s.port, target.c_str()) || s.largest.load() == 0) {
        if (s.gone.load() || std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// One period of the server in microseconds (none when it says no rate).
uint64_t period_us(jack_client_t *client)
{
    const jack_nframes_t rate = jack_get_sample_rate(client);
    return rate ? (uint64_t{jack_get_buffer_size(client)} * 1000000 + rate / 2) / rate : 0;
}

// A few periods of the server, within 250 to 750 ms.
std::chrono::milliseconds send_bound(jack_client_t *client)
{
    jack_nframes_t rate = jack_get_sample_rate(client);
    long period_ms = rate ? static_cast<long>(jack_get_buffer_size(client)) * 1000L / rate + 1 : 0;
    long ms = period_ms * 4;
    return std::chrono::milliseconds(ms < 250 ? 250 : ms > 750 ? 750 : ms);
}

std::unique_ptr<device> open_jack_port(unsigned index, const open_request &request, open_failure *failure)
{
    quiet_jack quiet;
    std::unique_ptr<jack_port> device(new (std::nothrow) jack_port);
    if (device)
        device->shared.reset(new (std::nothrow) port_shared);
    if (!device || !device->shared) {
        failure->why = OPEN_NO_MEMORY;
        return nullptr;
    }
    device->timing = request.playback_clock;
    port_shared &s = *device->shared;
    failure->why = OPEN_NO_SUCH_DEVICE;
    // Asking for a server that runs, never starting one.
    const std::string client = new_client_name();
    s.client = open_client_bounded(client);
    if (!s.client)
        return nullptr;
    const std::string target = nth_input(s.client, index);
    if (target.empty())
        return nullptr;

    failure->why = OPEN_FAILED;
    device->bound = send_bound(s.client);
    device->latency_us = period_us(s.client) + late_allowance_us;
    s.ring = jack_ringbuffer_create(ring_bytes);
    if (!s.ring) {
        failure->why = OPEN_NO_MEMORY;
        return nullptr;
    }
    s.port = jack_port_register(s.client, own_port_name, JACK_DEFAULT_MIDI_TYPE, JackPortIsOutput, 0);
    if (!s.port)
        return nullptr;
    jack_set_process_callback(s.client, on_cycle, &s);
    jack_on_shutdown(s.client, note_shutdown, &s);
    jack_set_port_connect_callback(s.client, note_connection, &s);
    if (jack_activate(s.client) != 0)
        return nullptr;
    device->active = true;
    if (jack_connect(s.client, jack_port_name(s.port), target.c_str()) != 0) {
        failure->why = OPEN_NO_SUCH_DEVICE;  // the port went away meanwhile
        return nullptr;
    }
    if (!wait_for_connection(*device, target))
        return nullptr;
    failure->why = OPEN_OK;
    return device;
}

}  // namespace

extern const backend jack_backend = {"JACK", DEVICE_OUTPUT, list_jack_ports, open_jack_port};

}  // namespace smf
