/*
 * Opens device 0 into a WAV file rendered in real time. open_live_wav and smf::play_song both
 * reach open_into, which copies the caller's request and adds the path and the real-time flag.
 */
#include "live_wav.h"

#include "clock.h"
#include "play_song.h"

namespace {

std::unique_ptr<smf::device> open_into(const smf::open_request &request, smf::open_failure *failure, void *wav)
{
    smf::open_request live = request;
    live.wav_path = static_cast<const char *>(wav);
    live.wav_real_time = true;
    return smf::open_device(live, failure);
}

}  // namespace

std::unique_ptr<smf::device> open_live_wav(const char *wav, smf::open_failure *failure, const char *soundfont)
{
    smf::open_request request;
    request.playback_clock = &smf::system_clock();
    request.soundfont = soundfont;
    // The const is cast away only to fit the opener's void * context; open_into reads it back as
    // const char *.
    return open_into(request, failure, const_cast<char *>(wav));
}

int play_live_wav(const smf_writer *writer, const char *wav)
{
    smf_playback request;
    smf_playback_init(&request);
    return smf::play_song(writer, &request, {&smf::system_clock(), open_into, const_cast<char *>(wav)});
}
