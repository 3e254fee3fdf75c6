// Calling the handler a signal had before ours, as the system would have: with its siginfo when
// it asked for one. Header only: the platform layer's interrupt handler and smfplay's terminal
// handler chain to the handlers they replaced the same way.
#ifndef PLATFORM_POSIX_SIGNAL_CHAIN_H
#define PLATFORM_POSIX_SIGNAL_CHAIN_H

#include <csignal>

namespace smf {

// False when previous was no function (SIG_DFL or SIG_IGN): what then happens is the caller's
// choice.
inline bool call_previous_handler(const struct sigaction &previous, int number, siginfo_t *info, void *context)
{
    if (previous.sa_flags & SA_SIGINFO) {
        if (!previous.sa_sigaction)
            return false;
        previous.sa_sigaction(number, info, context);
        return true;
    }
    if (previous.sa_handler == SIG_DFL || previous.sa_handler == SIG_IGN || !previous.sa_handler)
        return false;
    previous.sa_handler(number);
    return true;
}

}  // namespace smf

#endif
