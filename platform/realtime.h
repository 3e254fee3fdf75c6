// Real-time scheduling for the thread that plays, for the length of a playback, where the system
// allows it. Under competition an ordinary thread waits out whole scheduler ticks before it runs
// again; one scheduled in real time runs as soon as its sleep ends. The player's thread sleeps
// most of each gap and polls the clock only for the last two milliseconds or so, about 2 % of a
// core, so raising it starves nothing. A playback on a virtual clock (a WAV rendering) never
// asks for it.
#ifndef PLATFORM_REALTIME_H
#define PLATFORM_REALTIME_H

namespace smf {

// What the calling thread had before, to be given back.
struct realtime_state {
    bool raised;         // begin changed the thread's scheduling; end gives it back
    int saved_policy;    // POSIX: the thread's policy and priority before
    int saved_priority;  // Windows: the thread's priority before
    void *task;          // Windows: the multimedia class scheduler's task, or null
};

// Asks for real-time scheduling for the calling thread: on Linux SCHED_FIFO at a low real-time
// priority (within RLIMIT_RTPRIO, or any with CAP_SYS_NICE), on Windows the multimedia class
// scheduler's "Pro Audio" task or else a raised thread priority. Refused or not, it returns
// quietly; state says what to give back. A thread already scheduled in real time is left as it is.
void realtime_begin(realtime_state *state);

// Gives the calling thread back the scheduling it had before realtime_begin.
void realtime_end(realtime_state *state);

}  // namespace smf

#endif
