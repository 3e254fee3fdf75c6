// An independent MIDI receiver on a JACK server: one MIDI input port, NAME:in. Every message that
// arrives is printed as a line "MICROSECONDS: hex bytes", the time being that of its frame: the
// cycle's first frame plus the event's offset in it, turned into jack_get_time's clock by the
// server's own estimate of when each frame falls (jack_frames_to_time), so a message's place
// within its period shows. That clock is CLOCK_MONOTONIC_RAW on Linux, not CLOCK_MONOTONIC (the
// two part by as much as time adjustment has slewed the latter since boot). Runs until SIGTERM
// or SIGINT.
//
//   midi_receiver NAME
#include <jack/jack.h>
#include <jack/midiport.h>
#include <jack/ringbuffer.h>

#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <unistd.h>

namespace {

struct arrival {
    jack_time_t usec;
    uint32_t size;  // bytes follow in the ring buffer
};

jack_client_t *client;
jack_port_t *input;
jack_ringbuffer_t *ring;
volatile sig_atomic_t stopping = 0;
volatile sig_atomic_t lost = 0;

int on_cycle(jack_nframes_t frames, void *)
{
    const jack_nframes_t first_frame = jack_last_frame_time(client);
    void *buffer = jack_port_get_buffer(input, frames);
    uint32_t count = jack_midi_get_event_count(buffer);
    for (uint32_t i = 0; i < count; ++i) {
        jack_midi_event_t event;
        if (jack_midi_event_get(&event, buffer, i) != 0)
            continue;
        arrival a{jack_frames_to_time(client, first_frame + event.time), static_cast<uint32_t>(event.size)};
        if (jack_ringbuffer_write_space(ring) < sizeof a + event.size) {
            lost = 1;
            continue;
        }
        jack_ringbuffer_write(ring, reinterpret_cast<const char *>(&a), sizeof a);
        jack_ringbuffer_write(ring, reinterpret_cast<const char *>(event.buffer), event.size);
    }
    return 0;
}

void on_signal(int)
{
    stopping = 1;
}

void print_arrivals()
{
    arrival a;
    // A message is taken once its bytes are all there: the callback may be writing them now.
    while (jack_ringbuffer_peek(ring, reinterpret_cast<char *>(&a), sizeof a) == sizeof a &&
           jack_ringbuffer_read_space(ring) >= sizeof a + a.size) {
        jack_ringbuffer_read_advance(ring, sizeof a);
        std::printf("%llu:", static_cast<unsigned long long>(a.usec));
        for (uint32_t i = 0; i < a.size; ++i) {
            unsigned char byte = 0;
            jack_ringbuffer_read(ring, reinterpret_cast<char *>(&byte), 1);
            std::printf(" %02x", byte);
        }
        std::printf("\n");
    }
    std::fflush(stdout);
}

void quiet(const char *) {}

}  // namespace

int main(int argc, char **argv)
{
    jack_set_error_function(quiet);  // the server going away is no news here
    jack_set_info_function(quiet);
    const char *name = argc > 1 ? argv[1] : "midi_receiver";
    jack_status_t status;
    const auto options = static_cast<jack_options_t>(JackNoStartServer | JackUseExactName);
    client = jack_client_open(name, options, &status);
    if (!client) {
        std::fprintf(stderr, "midi_receiver: no JACK server (status 0x%x)\n", status);
        return 2;
    }
    ring = jack_ringbuffer_create(1 << 20);
    input = jack_port_register(client, "in", JACK_DEFAULT_MIDI_TYPE, JackPortIsInput, 0);
    std::signal(SIGTERM, on_signal);
    std::signal(SIGINT, on_signal);
    if (!input || jack_set_process_callback(client, on_cycle, nullptr) != 0 ||
        jack_activate(client) != 0) {
        std::fprintf(stderr, "midi_receiver: cannot set up the port\n");
        return 2;
    }
    while (!stopping) {
        usleep(2000);
        print_arrivals();
    }
    jack_deactivate(client);
    print_arrivals();
    if (lost)
        std::printf("LOST\n");
    std::fflush(stdout);
    jack_client_close(client);
    jack_ringbuffer_free(ring);
    return 0;
}
