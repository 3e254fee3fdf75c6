// A port on a running JACK server, through a client of our own.
//
// Each message is stamped with the frame at which it is due plus one period: its due time on the
// playback's clock, mapped onto the server's frame time through how late it is being sent. The
// process callback writes it into the period that holds that frame, at its offset there. Every
// message thus leaves a constant period after it was due, to a frame or two, instead of at the
// start of whichever period comes next (up to a period of jitter), and the player's own wake-up
// jitter does not reach the wire. The sender hands messages over through
// a lock-free ring buffer; when it has no room, a send waits a bounded time for cycles to drain
// it and fails if none come, so a gone or frozen server never holds the player.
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

namespace smf {

namespace {

// Room for the longest message JACK can carry with plenty to spare, and for thousands of short
// messages queued in a burst (each takes its header and three bytes).
constexpr size_t ring_bytes = 1 << 18;

// What goes into the ring before each message's bytes.
struct queued {
    jack_nframes_t frame;  // the frame the message is due at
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

    std::mutex lock;                   // guards what follows
    jack_nframes_t last_frame = 0;     // of the message queued last: frames never run backwards
    bool queued_any = false;
    bool stalled = false;              // a send gave up while the count stood at stalled_cycle
    uint64_t stalled_cycle = 0;

    std::string refusal;               // why the last message was refused, for the program to say

    ~jack_port() override;
    bool send_bytes(const uint8_t *bytes, size_t length, due_time due) override;
    std::string failure_detail() override { return refusal; }
};

// Frames compared across the wrap of the server's 32-bit frame counter.
int32_t frames_between(jack_nframes_t from, jack_nframes_t to)
{
    return static_cast<int32_t>(to - from);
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
    const jack_nframes_t first = jack_last_frame_time(s.client);
    jack_nframes_t at = 0;
    for (;;) {
        queued head;
        if (jack_ringbuffer_peek(s.ring, reinterpret_cast<char *>(&head), sizeof head) < sizeof head)
            break;
        if (jack_ringbuffer_read_space(s.ring) < sizeof head + head.size)
            break;  // its bytes are still being written
        const int32_t offset = frames_between(first, head.frame);
        if (offset >= static_cast<int32_t>(frames))
            break;  // due in a later period
        if (offset > static_cast<int32_t>(at))
            at = static_cast<jack_nframes_t>(offset);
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

// How long ago the message was due, in frames: the playback's clock read now against its due
// millisecond, held within a second either way (a clock that jumped says nothing useful).
int32_t frames_late(clock *timing, due_time due, jack_nframes_t rate)
{
    if (!due.timed || !timing)
        return 0;
    const uint64_t now_us = timing->now_us();
    int64_t late_us = static_cast<int64_t>(static_cast<int32_t>(static_cast<uint32_t>(now_us / 1000) - due.due_ms)) * 1000 +
                      static_cast<int64_t>(now_us % 1000);
    late_us = late_us < -1000000 ? -1000000 : late_us > 1000000 ? 1000000 : late_us;
    return static_cast<int32_t>(late_us * static_cast<int64_t>(rate) / 1000000);
}

bool jack_port::send_bytes(const uint8_t *bytes, size_t length, due_time due)
{
    port_shared &s = *shared;
    // A message longer than one period's buffer holds cannot leave whole.
    const size_t largest = s.largest.load(std::memory_order_relaxed);
    if (length == 0 || length > largest) {
        std::lock_guard<std::mutex> hold(lock);
        refusal = "JACK: " + std::to_string(length) + " バイトのメッセージは送れません (1 イベントは " +
                  std::to_string(largest) + " バイトまで)";
        return false;
    }
    const size_t need = sizeof(queued) + length;
    std::lock_guard<std::mutex> hold(lock);
    // Nothing goes into a port that no longer leads anywhere.
    if (s.gone.load() || s.unplugged.load() || jack_port_connected(s.port) <= 0)
        return false;
    if (!wait_for_room(*this, need))
        return false;
    // The frame it was due at (the server's estimate of the frame now, less how late it is) plus
    // one period: the period that holds a message sent on time has not begun, so it is written at
    // its own offset; a later one goes at the first free offset of the next period.
    jack_nframes_t frame = jack_frame_time(s.client) - static_cast<jack_nframes_t>(frames_late(timing, due, jack_get_sample_rate(s.client))) +
                           jack_get_buffer_size(s.client);
    if (queued_any && frames_between(last_frame, frame) < 0)
        frame = last_frame;
    last_frame = frame;
    queued_any = true;
    const queued head{frame, static_cast<uint32_t>(length)};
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
