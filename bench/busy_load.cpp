/*
 * Forks spinning child processes as CPU load, then kills all of them and reaps each by PID.
 */
#include "busy_load.h"

#include <csignal>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

std::vector<pid_t> start_load(int count)
{
    std::vector<pid_t> pids;
    for (int i = 0; i < count; ++i) {
        pid_t pid = fork();
        if (pid == 0) {
            prctl(PR_SET_PDEATHSIG, SIGKILL);  // never outlives the benchmark
            for (;;)
                __asm__ __volatile__("" ::: "memory");
        }
        if (pid > 0)
            pids.push_back(pid);
    }
    return pids;
}

void stop_load(const std::vector<pid_t> &pids)
{
    for (pid_t pid : pids)
        kill(pid, SIGKILL);
    for (pid_t pid : pids)
        waitpid(pid, nullptr, 0);
}
