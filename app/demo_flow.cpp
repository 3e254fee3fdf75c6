#include "demo_flow.h"

#include <cstdio>

#include "demo_song.h"
#include "program_text.h"
#include "smf_player.h"
#include "smf_writer.h"

namespace {

// Why the device did not open, and what to do about it, beside the player's own text.
void explain_open_failure(const smf_playback *playback)
{
    switch (playback->open_failure) {
    case SMF_DEVICE_NO_SOUND_OUTPUT:
        std::fprintf(stderr, _("音声出力が見つかりません。smfplay --wav 出力.wav test.mid で曲をWAVファイルに書き出せます。\n"));
        break;
    case SMF_DEVICE_NO_SOUNDFONT:
        std::fprintf(stderr, _("サウンドフォントが見つかりません%s%s%s。smfplay --soundfont ファイル.sf2 test.mid で指定できます。\n"),
                     playback->device_detail[0] ? " (" : "", playback->device_detail, playback->device_detail[0] ? ")" : "");
        break;
    case SMF_DEVICE_NOT_BUILT:
        std::fprintf(stderr, _("このビルドには内蔵シンセサイザーがありません。smfplay -l で他のデバイスを表示できます。\n"));
        break;
    default:
        std::fprintf(stderr, _("デバイス%uを開けません。smfplay -l でデバイスの一覧を表示できます。\n"), playback->device_id);
        break;
    }
}

}  // namespace

int run_demo(unsigned device_id, int (*play)(const smf_writer *, smf_playback *))
{
    smf_console_setup();
    smf_catch_interrupts();

    smf_writer *writer = smf_open("test.mid");
    if (!writer) {
        std::printf(_("メモリが足りないため曲を作成できませんでした\n"));
        return 1;
    }
    compose_demo_song(writer);
    // smf_play, with the reason a device did not open kept for the explanation.
    smf_playback playback;
    smf_playback_init(&playback);
    playback.device_id = device_id;
    if (play(writer, &playback) == SMF_PLAY_NO_DEVICE) {
        std::fflush(stdout);
        explain_open_failure(&playback);
    }
    smf_close(writer);
    smf_finish_interrupt();  // after Ctrl+C the song is saved, then the program ends as interrupted
    return 0;
}
