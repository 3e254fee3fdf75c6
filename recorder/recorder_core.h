// The recorder behind the public calls, on any input: the tests hand it a scripted one.
#ifndef RECORDER_RECORDER_CORE_H
#define RECORDER_RECORDER_CORE_H

#include <memory>

#include "input.h"
#include "smf_recorder.h"

namespace smf {

// A recorder on input. With own_thread false, the queue is emptied only by smf_recorder_stop
// (and smf_recorder_status), so that a test decides when the recorder's side runs.
smf_recorder *recorder_on(std::unique_ptr<input_device> input, const smf_recording *recording, int *reason,
                          bool own_thread = true);

}  // namespace smf

#endif
