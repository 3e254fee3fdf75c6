// The public calls that play a song and describe one: smf_play, smf_play_with, the playback
// record's defaults and its stop, the song's length and loop. Each is a short call into the
// session or the timeline.
#include "play_song.h"
#include "smf_player.h"
#include "timeline.h"

int smf_play_with(const smf_writer *writer, smf_playback *request)
{
    // Plays on the system's clock and the registry's devices with no player passed to play_song,
    // so only request->stop can end playback early; pause, seek and tempo requests from other
    // threads are not taken up.
    return smf::play_song(writer, request, smf::system_setup());
}

void smf_play(const smf_writer *writer, double start, unsigned device_id)
{
    // A null writer returns before a request is built; the play's result is dropped either way, so
    // a caller that needs it calls smf_play_with.
    if (!writer)
        return;
    smf_playback request;
    smf_playback_init(&request);
    request.start = start;
    request.device_id = device_id;
    smf_play_with(writer, &request);
}

double smf_song_length(const smf_writer *writer, double *last_event)
{
    int64_t last = 0;
    // The song's end and its last message are counted in song-time units and turned into seconds
    // only here; last_event may be null.
    int64_t end = smf::song_end(writer ? writer->head : nullptr, &last);
    if (last_event)
        *last_event = smf::seconds_of(last);
    return smf::seconds_of(end);
}

int smf_song_loop(const smf_writer *writer, double *start, double *end)
{
    const smf_event *head = writer ? writer->head : nullptr;
    smf::loop_marks marks = smf::song_loop(head);
    if (start)
        *start = smf::seconds_of(marks.start);
    // An end of -1 marks the loop as running to the song's end, so that end is reported as the
    // song's length.
    if (end)
        *end = smf::seconds_of(marks.end >= 0 ? marks.end : smf::song_end(head, nullptr));
    if (marks.empty)
        return -1;
    // Example: marks at their defaults (start 0, end -1) give 0, the whole song; a start past 0 or
    // any end gives 1.
    return marks.end >= 0 || marks.start > 0 ? 1 : 0;
}
void smf_playback_init(smf_playback *playback)
{
    if (!playback)
        return;
    playback->start = 0.0;
    playback->device_id = 0;
    playback->quiet = 0;
    playback->stop = 0;
    playback->wav_path = nullptr;
    playback->wav_append = 0;
    playback->soundfont = nullptr;
    playback->wav_limit = 0.0;
    playback->open_failure = SMF_DEVICE_OPENED;
    playback->device_detail[0] = '\0';
    playback->tempo = 1.0;
    // One pass; play_song reads loops of 0 or less as playing until stopped.
    playback->loops = 1;
    playback->progress = nullptr;
    playback->progress_context = nullptr;
    playback->text = nullptr;
    playback->text_context = nullptr;
    playback->hide_position = 0;
    playback->reset_state = 0;
    playback->report = nullptr;
    playback->report_context = nullptr;
    for (void *&room : playback->reserved)
        room = nullptr;
}

void smf_playback_stop(smf_playback *playback)
{
    if (!playback)
        return;
    // Release store, so a playing thread that reads the flag through stop_requested sees it set.
    __atomic_store_n(&playback->stop, 1, __ATOMIC_RELEASE);
}
