// A port on a running JACK server.
//
// RtMidi's JACK output hands each message to a ring buffer that its process callback empties once
// per cycle, and its sendMessage spins until the message fits: when the server is gone nothing
// empties the buffer and that spin never ends. So each device keeps a client of its own beside
// RtMidi's, which counts the server's cycles and hears its shutdown. Every message is booked with
// the cycle count it was sent at, and is only handed to RtMidi while the bytes that may still sit
// in the buffer leave room for it, so sendMessage never has to wait. When there is no room, the
// send waits a bounded time for cycles to drain the buffer and fails if none come.
//
// Closing asks the server to remove the clients and so waits for it: a second when it is gone
// (RtMidi waits that long for a last cycle), for ever while it is frozen. When it runs no cycle
// within the bound, the clients are closed on a thread of their own and the device is released
// at once.
#include <chrono>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>

#include <jack/jack.h>

#include "port_backends.h"

namespace {

// RtMidi 5's buffer: jack_ringbuffer_create(16384) takes 16383 bytes, each message an int for
// its length and then its bytes.
constexpr size_t ring_capacity = 16383;
constexpr size_t ring_header = sizeof(int);

// What the watch client's callbacks write, apart from the device so that it can outlive it.
struct server_watch {
    std::atomic<uint64_t> cycles{0};
    std::atomic<bool> gone{false};
};

// Bytes handed to RtMidi while the cycle count was cycle.
struct booking {
    uint64_t cycle = 0;
    size_t bytes = 0;
};

struct jack_port final : output_device {
    jack_client_t *watch = nullptr;    // our own client: the server's cycles and its shutdown
    std::unique_ptr<server_watch> seen;
    bool active = false;               // the watch client runs: its count moves with the server
    std::atomic<bool> failed{false};   // set by RtMidi's error callback
    std::unique_ptr<RtMidiOut> out;
    jack_port_t *port = nullptr;       // RtMidi's output port, as the watch client sees it
    std::chrono::milliseconds bound{250};

    std::mutex lock;                   // guards what follows
    booking booked[4];                 // cycle c's bookings in slot c % 4
    bool stalled = false;              // a send gave up while the count stood at stalled_cycle
    uint64_t stalled_cycle = 0;

    ~jack_port() override;
    bool send(const uint8_t *bytes, size_t length) override;
};

int count_cycle(jack_nframes_t, void *seen)
{
    static_cast<server_watch *>(seen)->cycles.fetch_add(1, std::memory_order_release);
    return 0;
}

void note_shutdown(void *seen)
{
    static_cast<server_watch *>(seen)->gone.store(true);
}

// What may still be in RtMidi's buffer at cycle count now. A message booked at count c (our
// callback of cycle c has begun) may just miss RtMidi's callback of cycle c + 1, which can run
// before or beside ours, but is taken by its callback of cycle c + 2, over once ours of c + 3 runs.
size_t outstanding(const jack_port &device, uint64_t now)
{
    size_t sum = 0;
    for (const booking &b : device.booked)
        if (b.bytes && b.cycle + 2 >= now)
            sum += b.bytes;
    return sum;
}

void book(jack_port &device, uint64_t now, size_t bytes)
{
    booking &b = device.booked[now % 4];
    if (b.cycle != now) {
        b.cycle = now;
        b.bytes = 0;
    }
    b.bytes += bytes;
}

// Waits until a message of need bytes fits; false when the server is gone or runs no cycles
// within the bound, and at once while the count still stands where a send last gave up.
bool wait_for_room(jack_port &device, size_t need, uint64_t *now)
{
    const auto deadline = std::chrono::steady_clock::now() + device.bound;
    *now = device.seen->cycles.load(std::memory_order_acquire);
    while (outstanding(device, *now) + need > ring_capacity) {
        if (device.seen->gone.load() || (device.stalled && device.stalled_cycle == *now))
            return false;
        if (std::chrono::steady_clock::now() >= deadline) {
            device.stalled = true;
            device.stalled_cycle = *now;
            return false;
        }
        std::this_thread::sleep_for(std::chrono::microseconds(500));
        *now = device.seen->cycles.load(std::memory_order_acquire);
    }
    device.stalled = false;
    return true;
}

bool jack_port::send(const uint8_t *bytes, size_t length)
{
    const size_t need = ring_header + length;
    if (length == 0 || need > ring_capacity)
        return false;  // RtMidi would drop it without a word
    std::lock_guard<std::mutex> hold(lock);
    // Nothing goes into a port that no longer leads anywhere.
    if (seen->gone.load() || jack_port_connected(port) <= 0)
        return false;
    uint64_t now = 0;
    if (!wait_for_room(*this, need, &now))
        return false;
    book(*this, now, need);
    return rtmidi_send(*out, &failed, bytes, length);
}

// What closing takes: RtMidi's output and our watch client, with what its callbacks write to.
struct clients {
    std::unique_ptr<RtMidiOut> out;
    jack_client_t *watch;
    std::unique_ptr<server_watch> seen;
};

// RtMidi lets its process callback run once more (up to a second) so that the last messages
// leave before its port goes; then it closes its client. Ours goes after it.
void close_clients(clients &open)
{
    open.out.reset();
    if (open.watch) {
        jack_deactivate(open.watch);
        jack_client_close(open.watch);
    }
    open.seen.reset();
}

// True when the server is there and runs its cycles: the count moves within the bound.
bool server_answers(const server_watch *seen, std::chrono::milliseconds bound)
{
    const auto deadline = std::chrono::steady_clock::now() + bound;
    const uint64_t start = seen->cycles.load(std::memory_order_acquire);
    while (!seen->gone.load()) {
        if (seen->cycles.load(std::memory_order_acquire) != start)
            return true;
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}

jack_port::~jack_port()
{
    clients open{std::move(out), watch, std::move(seen)};
    if (active && !server_answers(open.seen.get(), bound)) {
        if (clients *handed = new (std::nothrow) clients{std::move(open)}) {
            try {
                std::thread([handed] {
                    close_clients(*handed);
                    delete handed;
                }).detach();
                return;
            } catch (const std::system_error &) {
                open = std::move(*handed);  // no thread to be had: close here, however long it takes
                delete handed;
            }
        }
    }
    close_clients(open);
}

// The name of the index-th MIDI input of the server (an output for us), in the server's order,
// or "" when there is none.
std::string nth_input(jack_client_t *client, unsigned index)
{
    std::string found;
    const char **ports = jack_get_ports(client, nullptr, JACK_DEFAULT_MIDI_TYPE, JackPortIsInput);
    if (!ports)
        return found;
    unsigned seen = 0;
    for (const char **p = ports; *p; ++p) {
        if (is_own_port(*p))
            continue;
        if (seen++ == index) {
            found = *p;
            break;
        }
    }
    jack_free(ports);
    return found;
}

// A new connection shows in the graph the client sees once the server has run a cycle with it.
bool wait_for_connection(const jack_port &device, const std::string &target)
{
    const auto deadline = std::chrono::steady_clock::now() + device.bound;
    while (!jack_port_connected_to(device.port, target.c_str())) {
        if (device.seen->gone.load() || std::chrono::steady_clock::now() >= deadline)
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

}  // namespace

std::unique_ptr<output_device> open_jack_port(unsigned index, MMRESULT *result)
{
    std::unique_ptr<jack_port> device(new (std::nothrow) jack_port);
    if (device)
        device->seen.reset(new (std::nothrow) server_watch);
    if (!device || !device->seen) {
        *result = MMSYSERR_NOMEM;
        return nullptr;
    }
    *result = MMSYSERR_BADDEVICEID;
    // Asking for a server that runs, never starting one, before RtMidi is involved: its JACK
    // backend retries (and leaks a buffer) on every call when there is none.
    const std::string client = new_client_name();
    const std::string watch_name = client + "_watch";
    jack_status_t status;
    device->watch = jack_client_open(watch_name.c_str(), JackNoStartServer, &status);
    if (!device->watch)
        return nullptr;
    const std::string target = nth_input(device->watch, index);
    if (target.empty())
        return nullptr;

    *result = MMSYSERR_ERROR;
    device->bound = send_bound(device->watch);
    jack_set_process_callback(device->watch, count_cycle, device->seen.get());
    jack_on_shutdown(device->watch, note_shutdown, device->seen.get());
    if (jack_activate(device->watch) != 0)
        return nullptr;
    device->active = true;

    device->out = new_quiet_rtmidi(RtMidi::UNIX_JACK, client, &device->failed);
    if (!device->out)
        return nullptr;
    long number = rtmidi_port_number(*device->out, target);
    if (number < 0) {
        *result = MMSYSERR_BADDEVICEID;  // the port went away meanwhile
        return nullptr;
    }
    device->out->openPort(static_cast<unsigned>(number), own_port_name);
    // RtMidi calls the port open even when its connection failed: check the connection itself.
    const std::string own = client + ":" + own_port_name;
    device->port = jack_port_by_name(device->watch, own.c_str());
    if (!device->out->isPortOpen() || !device->port || !wait_for_connection(*device, target))
        return nullptr;
    *result = MMSYSERR_NOERROR;
    return device;
}
