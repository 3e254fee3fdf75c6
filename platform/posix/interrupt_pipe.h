// The read end of the pipe an interrupt handler writes to while interrupts are caught, so that
// a wait on it (poll) ends at once; -1 when none is made.
#ifndef PLATFORM_POSIX_INTERRUPT_PIPE_H
#define PLATFORM_POSIX_INTERRUPT_PIPE_H

namespace smf {

int interrupt_pipe();

}  // namespace smf

#endif
