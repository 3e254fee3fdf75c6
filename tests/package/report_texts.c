/* A program that takes the player's texts through smf_playback's report: every text reaches the
 * callback with its kind, and nothing reaches standard output.
 *   report_texts [WAV]   without WAV, a device that does not exist (the texts of a failed open);
 *                        with WAV, device 0 rendering into it (the texts of a whole playback,
 *                        positions included; needs a soundfont)
 * Prints nothing on standard output; on standard error, each text received as KIND<TAB>TEXT, then
 * the result's text. Exit 0 when the texts expected came, in order. */
#include <locale.h>
#include <stdio.h>
#include <string.h>

#include "smf_player.h"
#include "smf_writer.h"

struct received {
    int count, positions, starts, ends, failures, stray;
};

static void report(void *context, int kind, const char *text)
{
    struct received *got = context;
    fprintf(stderr, "%d\t%s\n", kind, text);
    got->count++;
    if (strchr(text, '\b') || (text[0] == '\n') || (*text && text[strlen(text) - 1] == '\n'))
        got->stray++;  /* the console's framing must not reach a program */
    if (kind == SMF_REPORT_POSITION)
        got->positions++;
    else if (kind == SMF_REPORT_NOTICE && got->count == 1)
        got->starts++;
    else if (kind == SMF_REPORT_NOTICE)
        got->ends++;
    else if (kind == SMF_REPORT_ERROR)
        got->failures++;
}

int main(int argc, char **argv)
{
    setlocale(LC_ALL, "");
    const char *wav = argc > 1 ? argv[1] : NULL;
    smf_writer *song = smf_create(wav ? "report_texts.mid" : "report_texts_none.mid", NULL);
    if (!song)
        return 2;
    smf_note(song, 60, 960);
    smf_note(song, 64, 960);

    struct received got = {0, 0, 0, 0, 0, 0};
    smf_playback playback;
    smf_playback_init(&playback);
    playback.report = report;
    playback.report_context = &got;
    if (wav) {
        playback.device_id = 0;
        playback.wav_path = wav;
    } else {
        playback.device_id = 100000;
    }
    int ending = smf_play_with(song, &playback);
    smf_close(song);
    fprintf(stderr, "result\t%s\n", smf_play_result_text(ending));
    if (got.stray)
        return 1;
    if (!wav)
        return ending == SMF_PLAY_NO_DEVICE && got.starts == 1 && got.failures == 1 && got.count == 2 ? 0 : 1;
    return ending == SMF_PLAY_END_OF_TRACK && got.starts == 1 && got.ends == 1 && got.positions >= 3 && got.failures == 0 ? 0 : 1;
}
