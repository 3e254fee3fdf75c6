// Real-time scheduling on POSIX: SCHED_FIFO for the calling thread.
#include "../realtime.h"

#include <cerrno>
#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>

namespace smf {
namespace {

// Above every ordinary process, below the audio threads of JACK (10 and 9 for its clients by
// default), PipeWire, PulseAudio and FluidSynth, whose periods must not wait for our polling.
constexpr int wanted_priority = 5;

#ifdef SCHED_RESET_ON_FORK
// A process the player's thread starts does not inherit real-time scheduling.
constexpr int fifo_policy = SCHED_FIFO | SCHED_RESET_ON_FORK;
#else
constexpr int fifo_policy = SCHED_FIFO;
#endif

bool set_thread_policy(int policy, int priority)
{
    sched_param param{};
    param.sched_priority = priority;
#ifdef __linux__
    // pid 0 is the calling thread here, and unlike pthread_setschedparam this takes the flag.
    return sched_setscheduler(0, policy, &param) == 0;
#else
    return pthread_setschedparam(pthread_self(), policy, &param) == 0;
#endif
}

}  // namespace

void realtime_begin(realtime_state *state)
{
    *state = realtime_state{};
    int policy = 0;
    sched_param param{};
    if (pthread_getschedparam(pthread_self(), &policy, &param) != 0)
        return;
    if (policy == SCHED_FIFO || policy == SCHED_RR)
        return;  // someone (chrt, the program) already chose
    state->saved_policy = policy;
    state->saved_priority = param.sched_priority;
    int priority = wanted_priority;
    const int lowest = sched_get_priority_min(SCHED_FIFO);
    if (priority < lowest)
        priority = lowest;
    if (set_thread_policy(fifo_policy, priority)) {
        state->raised = true;
        return;
    }
    // Without CAP_SYS_NICE an unprivileged thread may go up to its RLIMIT_RTPRIO.
    rlimit limit{};
    if (errno != EPERM || getrlimit(RLIMIT_RTPRIO, &limit) != 0 || limit.rlim_cur == 0)
        return;
    if (limit.rlim_cur != RLIM_INFINITY && static_cast<rlim_t>(priority) > limit.rlim_cur)
        priority = static_cast<int>(limit.rlim_cur);
    if (priority >= lowest && set_thread_policy(fifo_policy, priority))
        state->raised = true;
}

void realtime_end(realtime_state *state)
{
    if (!state->raised)
        return;
    set_thread_policy(state->saved_policy, state->saved_priority);
    state->raised = false;
}

}  // namespace smf
