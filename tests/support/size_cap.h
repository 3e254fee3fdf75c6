// A cap on the size of any file the test process writes, for tests whose fault could write
// without end: past it a write fails (EFBIG) instead of filling the disk. Held for the life of
// the object; the limit and SIGXFSZ's handling are put back afterwards.
#ifndef TESTS_SUPPORT_SIZE_CAP_H
#define TESTS_SUPPORT_SIZE_CAP_H

#ifndef _WIN32
#include <csignal>
#include <cstdint>
#include <sys/resource.h>

class size_cap {
public:
    explicit size_cap(uint64_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &before_);
        rlimit capped = before_;
        if (capped.rlim_max == RLIM_INFINITY || capped.rlim_max > bytes)
            capped.rlim_cur = bytes;
        // Ignored, the signal no longer ends the process: the write that passes the cap fails.
        old_handler_ = std::signal(SIGXFSZ, SIG_IGN);
        setrlimit(RLIMIT_FSIZE, &capped);
    }
    ~size_cap()
    {
        setrlimit(RLIMIT_FSIZE, &before_);
        std::signal(SIGXFSZ, old_handler_);
    }
    size_cap(const size_cap &) = delete;
    size_cap &operator=(const size_cap &) = delete;

private:
    rlimit before_{};
    void (*old_handler_)(int) = SIG_DFL;
};
#endif

#endif
