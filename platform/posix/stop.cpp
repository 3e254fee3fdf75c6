// Interrupts on POSIX: the handler records the signal, passes it to the playing thread so that
// its sleep ends at once, and calls the handler the program had before. Signals that come
// together are one request (timeout(1) sends SIGTERM to the program and then to its process
// group; a terminal's Ctrl+C reaches every process of the job): only an interrupt that comes
// after the first has been waited for a while ends the program at once, whatever it is waiting
// for.
#include "../stop.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <ctime>
#include <fcntl.h>
#include <pthread.h>
#include <time.h>
#include <unistd.h>

#include "interrupt_pipe.h"
#include "signal_chain.h"

namespace smf {

namespace {

const int caught_signals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
constexpr int caught_count = sizeof caught_signals / sizeof caught_signals[0];

// Lock-free, so both safe in a signal handler and readable from any thread.
std::atomic<int> caught_signal{0};
static_assert(std::atomic<int>::is_always_lock_free, "the handler needs a lock-free flag");

// When the first interrupt came, on the monotonic clock (clock_gettime is async-signal-safe).
std::atomic<long long> first_at_ns{0};
static_assert(std::atomic<long long>::is_always_lock_free, "the handler needs a lock-free time");

std::atomic<int> releases{0};

long long now_ns()
{
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec;
}

// The thread that plays, asleep between events: only a signal handled on that thread cuts its
// sleep short. The kernel may hand a signal meant for the process to any thread that does not
// block it, such as one a MIDI or audio library started.
pthread_t playing_thread;

// What the program had installed before catch_interrupts; written only while ours are not
// installed, read by the handler while they are.
struct sigaction previous[caught_count];
std::atomic<bool> installed{false};
std::atomic<bool> passed_on{false};  // a signal is on its way from the handler to the playing thread

// Written by the handler, so that a wait on it ends at once (write is async-signal-safe). Made
// once and kept: a handler still running on another thread while interrupts are released must not
// write to a descriptor that was closed and handed out again.
int interrupt_fds[2] = {-1, -1};

void make_interrupt_pipe()
{
    if (interrupt_fds[0] >= 0)
        return;
    int fds[2];
    if (pipe(fds) != 0)
        return;
    for (int fd : fds) {
        fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
        fcntl(fd, F_SETFD, FD_CLOEXEC);
    }
    interrupt_fds[1] = fds[1];
    interrupt_fds[0] = fds[0];
}

void drain_interrupt_pipe()
{
    char drain[16];
    if (interrupt_fds[0] >= 0)
        while (read(interrupt_fds[0], drain, sizeof drain) > 0) {
        }
}

int place_of(int signal_number)
{
    for (int i = 0; i < caught_count; ++i)
        if (caught_signals[i] == signal_number)
            return i;
    return -1;
}

void call_previous(int signal_number, siginfo_t *info, void *context)
{
    int i = place_of(signal_number);
    if (i >= 0)
        call_previous_handler(previous[i], signal_number, info, context);
}

void on_interrupt(int signal_number, siginfo_t *info, void *context)
{
    const int saved = errno;
    // The signal this handler passed on to the playing thread only has to end its sleep.
    if (pthread_equal(pthread_self(), playing_thread) && passed_on.exchange(false)) {
        errno = saved;
        return;
    }
    int earlier = 0;
    if (!caught_signal.compare_exchange_strong(earlier, signal_number)) {
        // Within the while after the first, the same request (sent twice, or to the whole group):
        // the stop it asked for goes on, undisturbed.
        const long long first = first_at_ns.load();  // 0: the first is being taken on another thread
        if (first == 0 || now_ns() - first < second_interrupt_after_ms * 1000000LL) {
            errno = saved;
            return;
        }
        // Asked again after it: the first request is still waited for (a library call that does
        // not return, a device that does not let go). End as this signal would have, once a
        // client being closed is closed where that can be; the signal is delivered as soon as
        // this handler returns.
        wait_for_releases(release_wait_ms);
        std::signal(signal_number, SIG_DFL);
        raise(signal_number);
        errno = saved;
        return;
    }
    first_at_ns.store(now_ns());
    if (interrupt_fds[1] >= 0) {
        char byte = 1;
        ssize_t written = write(interrupt_fds[1], &byte, 1);
        (void)written;
    }
    call_previous(signal_number, info, context);
    if (!pthread_equal(pthread_self(), playing_thread)) {
        passed_on.store(true);
        pthread_kill(playing_thread, signal_number);  // async-signal-safe
    }
    errno = saved;
}

}  // namespace

void catch_interrupts()
{
    playing_thread = pthread_self();
    if (installed.load())
        return;
    make_interrupt_pipe();
    struct sigaction action = {};
    action.sa_sigaction = on_interrupt;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_SIGINFO;  // no SA_RESTART: a sleep or write is interrupted and sees the request
    for (int i = 0; i < caught_count; ++i)
        sigaction(caught_signals[i], &action, &previous[i]);
    installed.store(true);
}

bool interrupt_caught()
{
    return caught_signal.load() != 0;
}

void release_interrupts()
{
    if (installed.exchange(false)) {
        for (int i = 0; i < caught_count; ++i)
            sigaction(caught_signals[i], &previous[i], nullptr);
    }
    caught_signal.store(0);
    first_at_ns.store(0);
    drain_interrupt_pipe();
}

int interrupt_pipe()
{
    return installed.load() ? interrupt_fds[0] : -1;
}

void release_begins()
{
    releases.fetch_add(1);
}

void release_ends()
{
    releases.fetch_sub(1);
}

bool wait_for_releases(int ms)
{
    // Polled with nanosleep, which a signal handler may call; a signal cutting a sleep short
    // only makes the poll come sooner.
    const long long end = now_ns() + ms * 1000000LL;
    while (releases.load() > 0 && now_ns() < end) {
        timespec piece = {0, 5 * 1000000L};
        nanosleep(&piece, nullptr);
    }
    return releases.load() == 0;
}

void finish_interrupt()
{
    wait_for_releases(release_wait_ms);
    int signal_number = caught_signal.load();
    if (signal_number == 0) {
        release_interrupts();
        return;
    }
    std::signal(signal_number, SIG_DFL);
    std::raise(signal_number);
}

}  // namespace smf
