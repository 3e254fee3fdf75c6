/*
 * Runs a private jackd as a child process and keeps one MIDI input client on it that stamps when
 * the first message and the first note-on arrive. private_jack_start spawns the server, points
 * this process's JACK clients at it by environment, polls until a client can connect, then
 * registers the input port and activates the process callback. on_cycle runs on JACK's thread and
 * writes the two atomics in the listener, which the benchmark thread reads and private_jack_rearm
 * zeroes. private_jack_stop closes the client before ending the server, and reaps and cleans up a
 * server that needs SIGKILL.
 */
#include "private_jack.h"

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <glob.h>
#include <jack/jack.h>
#include <jack/midiport.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

struct listener {
    jack_client_t *client = nullptr;
    jack_port_t *port = nullptr;
    // Only a fallback: private_jack_start overwrites it with the server's own sample rate before
    // the callback is set.
    jack_nframes_t rate = 48000;
    // Zero means nothing has arrived yet, so a real stamp is always nonzero; the compare-exchange
    // from zero keeps only the earliest one until the next rearm.
    std::atomic<uint64_t> first_message{0};
    std::atomic<uint64_t> first_note{0};
};

namespace {

// Swallows the JACK library's error and info text, so connection attempts made while the server is
// still starting print nothing.
void quiet(const char *) {}

void nap_ms(long ms)
{
    timespec pause{0, ms * 1000000L};
    nanosleep(&pause, nullptr);
}

int on_cycle(jack_nframes_t frames, void *arg)
{
    listener *in = static_cast<listener *>(arg);
    const jack_time_t cycle_start = jack_get_time();
    void *buffer = jack_port_get_buffer(in->port, frames);
    const uint32_t count = jack_midi_get_event_count(buffer);
    for (uint32_t i = 0; i < count; ++i) {
        jack_midi_event_t event;
        if (jack_midi_event_get(&event, buffer, i) != 0 || event.size == 0)
            continue;
        // The event's frame offset within the cycle becomes microseconds at the server's rate; at
        // 48000 Hz, an event at frame 240 is stamped 5000 us after the cycle start.
        const uint64_t usec = cycle_start + static_cast<uint64_t>(event.time) * 1000000u / in->rate;
        uint64_t none = 0;
        in->first_message.compare_exchange_strong(none, usec);
        // A note-on with velocity 0 counts as a note-off, so it is not taken as the first note.
        if ((event.buffer[0] & 0xF0) == 0x90 && event.size == 3 && event.buffer[2] != 0) {
            none = 0;
            in->first_note.compare_exchange_strong(none, usec);
        }
    }
    return 0;
}

pid_t spawn_server(const char *name)
{
    pid_t pid = fork();
    // Returns the child's PID in the parent, or -1 when fork failed.
    if (pid != 0)
        return pid;
    int null = open("/dev/null", O_RDWR);
    dup2(null, 0);
    dup2(null, 1);
    dup2(null, 2);
    execlp("jackd", "jackd", "-n", name, "--port-max", "64", "-S", "-t", "2000", "-d", "dummy", "-r", "48000",
           "-p", "256", "-C", "0", "-P", "0", static_cast<char *>(nullptr));
    // Reached only when exec failed; connect_within notices the child's exit through waitpid.
    _exit(127);
}

// Waits up to the given time for the process to end; true when it did (and was reaped).
bool reaped_within(pid_t pid, long ms, int *status)
{
    // Polls every 10 ms, so 3000 ms allows 301 checks.
    for (long waited = 0; waited <= ms; waited += 10) {
        if (waitpid(pid, status, WNOHANG) == pid)
            return true;
        nap_ms(10);
    }
    return false;
}

// A server that did not shut down by itself leaves its shared memory behind.
void remove_leftovers(const char *name)
{
    char pattern[2][128];
    std::snprintf(pattern[0], sizeof pattern[0], "/dev/shm/jack_sem.*_%s_*", name);
    std::snprintf(pattern[1], sizeof pattern[1], "/dev/shm/jack_%s_*", name);
    for (const char *p : pattern) {
        glob_t found;
        if (glob(p, 0, nullptr, &found) == 0)
            for (size_t i = 0; i < found.gl_pathc; ++i)
                unlink(found.gl_pathv[i]);
        globfree(&found);
    }
}

jack_client_t *connect_within(private_jack *jack, long ms)
{
    for (long waited = 0; waited <= ms; waited += 20) {
        jack_status_t status;
        // JackNoStartServer keeps the library from starting a server of its own, so only the child
        // spawned here can answer.
        const auto options = static_cast<jack_options_t>(JackNoStartServer | JackUseExactName);
        if (jack_client_t *client = jack_client_open("startup_listener", options, &status))
            return client;
        int exit_status;
        // A server that has already exited will never accept a client, so waiting further is
        // pointless.
        if (waitpid(jack->server, &exit_status, WNOHANG) == jack->server) {
            jack->server = -1;  // it gave up: nothing left to stop
            return nullptr;
        }
        nap_ms(20);
    }
    return nullptr;
}

}  // namespace

int private_jack_start(private_jack *jack, const char *name)
{
    std::snprintf(jack->name, sizeof jack->name, "%s", name);
    // Set before the connect, so this process's client and any child it starts later reach this
    // server by default.
    setenv("JACK_DEFAULT_SERVER", jack->name, 1);
    setenv("JACK_NO_START_SERVER", "1", 1);
    jack_set_error_function(quiet);
    jack_set_info_function(quiet);
    jack->server = spawn_server(jack->name);
    if (jack->server < 0)
        return 1;
    jack_client_t *client = connect_within(jack, 10000);
    if (!client)
        return 1;
    listener *in = new listener;
    in->client = client;
    in->rate = jack_get_sample_rate(client);
    in->port = jack_port_register(client, "in", JACK_DEFAULT_MIDI_TYPE, JackPortIsInput, 0);
    // Stored before the checks below, so that after a return of 2 private_jack_stop can still
    // close the client and free the listener.
    jack->input = in;
    if (!in->port || jack_set_process_callback(client, on_cycle, in) != 0 || jack_activate(client) != 0)
        return 2;
    return 0;
}

int private_jack_stop(private_jack *jack)
{
    if (listener *in = jack->input) {
        jack_deactivate(in->client);
        jack_client_close(in->client);
        delete in;
        jack->input = nullptr;
    }
    // Covers both a failed fork and a server that has already exited and been reaped, leaving no
    // process to signal.
    if (jack->server <= 0)
        return 0;
    int status = 0;
    kill(jack->server, SIGTERM);
    bool by_itself = reaped_within(jack->server, 3000, &status);
    if (!by_itself) {
        kill(jack->server, SIGKILL);
        waitpid(jack->server, &status, 0);
        // Only a killed server leaves its shared memory files behind, so cleanup is done only on
        // this path.
        remove_leftovers(jack->name);
    }
    jack->server = -1;
    return by_itself ? 0 : 1;
}

void private_jack_rearm(private_jack *jack)
{
    // Needs a listener, which exists only after private_jack_start got past connecting.
    jack->input->first_message.store(0);
    jack->input->first_note.store(0);
}

uint64_t private_jack_first_message_us(const private_jack *jack)
{
    return jack->input->first_message.load();
}

uint64_t private_jack_first_note_us(const private_jack *jack)
{
    return jack->input->first_note.load();
}
