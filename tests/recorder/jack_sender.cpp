// A MIDI sender on a JACK server for the recorder's end-to-end test and benchmark: a client NAME
// with an output port "out" that, once something is connected to it, sends what MODE says, each
// message written at its own frame, then waits for SIGTERM or SIGINT and closes cleanly (its port
// leaving, as a source that goes away does).
//   jack_sender NAME steady             a note-on and its note-off every 100 ms, until stopped
//   jack_sender NAME flood RATE SECONDS RATE three-byte messages a second (a note-on, its
//                                       note-off, ...) for SECONDS, then stays
//   jack_sender NAME sysex BYTES        one system exclusive message of BYTES bytes, then stays
// Prints "sent N" on standard output when it ends.
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include <jack/jack.h>
#include <jack/midiport.h>

namespace {

std::atomic<bool> stop{false};
jack_port_t *port = nullptr;
jack_client_t *client = nullptr;

enum mode_kind { STEADY, FLOOD, SYSEX } mode = STEADY;
double rate = 10;           // messages a second
uint64_t limit = 0;         // messages in all; 0: no end
std::vector<uint8_t> sysex;

std::atomic<bool> started{false};
uint64_t first_frame = 0;   // the process thread's
uint64_t sent = 0;          // the process thread's
std::atomic<uint64_t> sent_shown{0};

// The i-th message: note-ons and note-offs taking turns over a few keys.
void message_bytes(uint64_t i, uint8_t out[3])
{
    const uint8_t key = static_cast<uint8_t>(36 + (i / 2) % 48);
    out[0] = i % 2 ? 0x80 : 0x90;
    out[1] = key;
    out[2] = i % 2 ? 0 : static_cast<uint8_t>(1 + i % 126);
}

int on_cycle(jack_nframes_t frames, void *)
{
    void *buffer = jack_port_get_buffer(port, frames);
    jack_midi_clear_buffer(buffer);
    if (!started.load() || !jack_port_connected(port))
        return 0;
    const uint64_t now = jack_last_frame_time(client);
    if (first_frame == 0)
        first_frame = now + 1;
    const double frames_per_message = jack_get_sample_rate(client) / rate;
    if (mode == SYSEX) {
        if (sent == 0 && jack_midi_event_write(buffer, 0, sysex.data(), sysex.size()) == 0)
            sent = 1;
    } else {
        for (;;) {
            if (limit && sent >= limit)
                break;
            const uint64_t due = first_frame + static_cast<uint64_t>(sent * frames_per_message);
            if (due >= now + frames)
                break;
            uint8_t bytes[3];
            message_bytes(sent, bytes);
            const jack_nframes_t offset = due > now ? static_cast<jack_nframes_t>(due - now) : 0;
            if (jack_midi_event_write(buffer, offset, bytes, 3) != 0)
                break;
            ++sent;
        }
    }
    sent_shown.store(sent);
    return 0;
}

void on_signal(int)
{
    stop.store(true);
}

}  // namespace

int main(int argc, char **argv)
{
    if (argc < 3)
        return 2;
    const std::string how = argv[2];
    if (how == "flood" && argc >= 5) {
        mode = FLOOD;
        rate = std::atof(argv[3]);
        limit = static_cast<uint64_t>(rate * std::atof(argv[4]));
    } else if (how == "sysex" && argc >= 4) {
        mode = SYSEX;
        sysex.assign(static_cast<size_t>(std::atoi(argv[3])), 0);
        sysex.front() = 0xF0;
        for (size_t i = 1; i + 1 < sysex.size(); ++i)
            sysex[i] = static_cast<uint8_t>(i % 128);
        sysex.back() = 0xF7;
    } else if (how != "steady") {
        return 2;
    }
    std::signal(SIGTERM, on_signal);
    std::signal(SIGINT, on_signal);
    jack_status_t status;
    client = jack_client_open(argv[1], JackNoStartServer, &status);
    if (!client)
        return 1;
    port = jack_port_register(client, "out", JACK_DEFAULT_MIDI_TYPE, JackPortIsOutput, 0);
    jack_set_process_callback(client, on_cycle, nullptr);
    if (!port || jack_activate(client) != 0)
        return 1;
    while (!stop.load() && !jack_port_connected(port))
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // A moment for the receiver to see the connection before the first message.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    started.store(true);
    while (!stop.load())
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    jack_client_close(client);
    std::printf("sent %llu\n", static_cast<unsigned long long>(sent_shown.load()));
    return 0;
}
