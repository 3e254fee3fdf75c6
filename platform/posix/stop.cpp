// Interrupts: the handler only records the signal; the player sees the request, silences the
// device and returns, and the program finishes its song file before it ends the same way the
// signal would have ended it.
#include "../stop.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <pthread.h>

namespace {
// Lock-free, so both safe in a signal handler and readable from any thread.
std::atomic<int> caught_signal{0};
static_assert(std::atomic<int>::is_always_lock_free, "the handler needs a lock-free flag");

// The thread that plays, asleep between events: only a signal handled on that thread cuts its
// sleep short. The kernel may hand a signal meant for the process to any thread that does not
// block it, such as one a MIDI or audio library started.
pthread_t playing_thread;

extern "C" void on_interrupt(int signal_number)
{
    caught_signal.store(signal_number);
    if (!pthread_equal(pthread_self(), playing_thread)) {
        int saved = errno;
        pthread_kill(playing_thread, signal_number);  // async-signal-safe
        errno = saved;
    }
}
}  // namespace

void platform_catch_interrupts()
{
    playing_thread = pthread_self();
    struct sigaction action = {};
    action.sa_handler = on_interrupt;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;  // no SA_RESTART: a sleep or write is interrupted and sees the request
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

bool platform_stop_requested()
{
    return caught_signal.load() != 0;
}

void platform_finish_interrupt()
{
    int signal_number = caught_signal.load();
    if (signal_number == 0)
        return;
    std::signal(signal_number, SIG_DFL);
    std::raise(signal_number);
}
