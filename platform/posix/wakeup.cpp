// A wakeup on POSIX: an eventfd on Linux, a pipe elsewhere, waited on with poll beside the pipe
// the interrupt handler writes to.
#include "../clock.h"

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>
#ifdef __linux__
#include <sys/eventfd.h>
#endif

#include "interrupt_pipe.h"

namespace smf {

wakeup::wakeup()
{
#ifdef __linux__
    int fd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    handle[0] = handle[1] = fd;
#else
    int fds[2];
    if (pipe(fds) == 0) {
        for (int fd : fds) {
            fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
            fcntl(fd, F_SETFD, FD_CLOEXEC);
        }
        handle[0] = fds[0];
        handle[1] = fds[1];
    }
#endif
}

wakeup::~wakeup()
{
    if (handle[0] >= 0)
        close(static_cast<int>(handle[0]));
    if (handle[1] >= 0 && handle[1] != handle[0])
        close(static_cast<int>(handle[1]));
}

void wakeup::raise()
{
    raised.store(true, std::memory_order_release);
    if (handle[1] >= 0) {
#ifdef __linux__
        uint64_t one = 1;
        ssize_t written = write(static_cast<int>(handle[1]), &one, sizeof one);
#else
        char one = 1;
        ssize_t written = write(static_cast<int>(handle[1]), &one, 1);
#endif
        (void)written;  // full: it is raised already
    }
}

bool wakeup::take()
{
    if (!raised.exchange(false, std::memory_order_acq_rel))
        return false;
    if (handle[0] >= 0) {
        char drain[64];
        while (read(static_cast<int>(handle[0]), drain, sizeof drain) > 0) {
        }
    }
    return true;
}

bool wait_handles(wakeup *wake, uint32_t ms)
{
    pollfd watched[2];
    nfds_t count = 0;
    if (wake->handle[0] >= 0)
        watched[count++] = {static_cast<int>(wake->handle[0]), POLLIN, 0};
    int interrupts = interrupt_pipe();
    if (interrupts >= 0)
        watched[count++] = {interrupts, POLLIN, 0};
    if (poll(watched, count, static_cast<int>(ms)) <= 0)
        return false;
    // The interrupt's byte stays in its pipe: every other wait ends at once too.
    return count == 2 && (watched[1].revents & POLLIN) != 0;
}

}  // namespace smf
