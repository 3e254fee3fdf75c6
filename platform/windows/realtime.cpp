// Real-time scheduling on Windows, as far as a console program gets it: the multimedia class
// scheduler's "Pro Audio" task for the calling thread (avrt), or else a raised thread priority.
#include "../realtime.h"

#include <windows.h>
#include <avrt.h>

namespace smf {

void realtime_begin(realtime_state *state)
{
    *state = realtime_state{};
    HANDLE thread = GetCurrentThread();
    state->saved_priority = GetThreadPriority(thread);
    if (state->saved_priority == THREAD_PRIORITY_ERROR_RETURN)
        return;
    DWORD task_index = 0;
    if (HANDLE task = AvSetMmThreadCharacteristicsW(L"Pro Audio", &task_index)) {
        state->task = task;
        state->raised = true;
        return;
    }
    // Highest, not time-critical: the thread polls for the last moments before each event.
    if (state->saved_priority < THREAD_PRIORITY_HIGHEST && SetThreadPriority(thread, THREAD_PRIORITY_HIGHEST))
        state->raised = true;
}

void realtime_end(realtime_state *state)
{
    if (!state->raised)
        return;
    if (state->task)
        AvRevertMmThreadCharacteristics(state->task);
    else
        SetThreadPriority(GetCurrentThread(), state->saved_priority);
    state->task = nullptr;
    state->raised = false;
}

}  // namespace smf
