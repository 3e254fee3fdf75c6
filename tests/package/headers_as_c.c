/* The public headers compile as C11, pedantic and warning-free, and give C linkage. */
#include "smf_player.h"
#include "smf_reader.h"
#include "smf_recorder.h"
#include "smf_writer.h"

int main(void)
{
    smf_playback playback;
    smf_playback_init(&playback);
    smf_recording recording;
    smf_recording_init(&recording);
    smf_event event = {0, 0x90, 60, 100, 0, 0, 3};
    return event.status == 0x90 && playback.device_id == 0 && recording.keep_realtime == 0 && SMF_MAX_DELTA > 0 ? 0 : 1;
}
