/*
 * Prints the device list, and turns smfplay's device choice or an open failure into messages on
 * standard error. find_device fetches the system's list and holds it in a unique_ptr, so the list
 * is freed on each return. It asks smf_device_find for the match and, on failure, prints the
 * reason and the list. explain_open_failure picks a text by the playback's open_failure and adds
 * device_detail where the system gave one.
 */
#include "devices.h"

#include <cstdio>
#include <memory>

#include "program_text.h"
#include "shown_text.h"

namespace {

struct list_freer {
    void operator()(smf_device_list *list) const { smf_devices_free(list); }
};
using device_list = std::unique_ptr<smf_device_list, list_freer>;

void print_list(std::FILE *out, const smf_device_list *list)
{
    unsigned count = smf_device_count(list);
    if (count == 0)
        std::fprintf(out, _("MIDI出力デバイスがありません\n"));
    for (unsigned i = 0; i < count; ++i)
        std::fprintf(out, "%3u: %s\n", i, printable(smf_device_name(list, i)).c_str());
}

// " (file: reason)" after a text, when the system said more.
void print_detail(const smf_playback *playback)
{
    if (playback->device_detail[0])
        std::fprintf(stderr, "(%s)\n", printable(playback->device_detail).c_str());
}

}  // namespace

void print_devices(const smf_device_list *list)
{
    print_list(stdout, list);
}

bool find_device(const std::string &wanted, unsigned *device_id)
{
    device_list list(smf_devices());
    int found = smf_device_find(list.get(), wanted.c_str(), device_id);
    if (found == SMF_FIND_CHOSEN)
        return true;
    // Any result other than SMF_FIND_CHOSEN or SMF_FIND_AMBIGUOUS is reported as no such device.
    std::fprintf(stderr, found == SMF_FIND_AMBIGUOUS ? _("「%s」に当てはまるデバイスが複数あります。\n")
                                                     : _("「%s」という名前のデバイスはありません。\n"),
                 printable(wanted).c_str());
    // Standard output is flushed before the error texts, so lines buffered earlier come first when
    // both streams share a terminal.
    std::fflush(stdout);
    std::fprintf(stderr, _("デバイス:\n"));
    print_list(stderr, list.get());
    return false;
}

void explain_open_failure(const smf_playback *playback)
{
    switch (playback->open_failure) {
    case SMF_DEVICE_NO_SOUNDFONT:
        if (playback->device_detail[0]) {  // a chosen one that cannot be used: which and why
            std::fprintf(stderr, _("サウンドフォントを読み込めません: %s\n"), printable(playback->device_detail).c_str());
            return;
        }
        std::fprintf(stderr, _("サウンドフォントが見つかりません。--soundfont ファイル.sf2 で指定できます。"
                             "(--wav ファイル.wav でWAVファイルへの書き出しもできます)\n"));
        return;
    case SMF_DEVICE_NO_SOUND_OUTPUT:
        std::fprintf(stderr, _("音声出力が見つかりません。--wav ファイル.wav でWAVファイルに書き出せます。\n"));
        return;
    case SMF_DEVICE_NOT_BUILT:
        std::fprintf(stderr, _("このビルドには内蔵シンセサイザーがありません (FluidSynth なしでビルドされました)。"
                             "-l で他のデバイスを表示できます。\n"));
        return;
    case SMF_DEVICE_FILE_NOT_CREATED:
        std::fprintf(stderr, _("WAVファイルを作成できません: %s\n"), printable(playback->device_detail).c_str());
        return;
    default:
        break;
    }
    // Every other failure, including codes without a case above, ends here with the device number,
    // followed by the system's detail when there is one.
    std::fprintf(stderr, _("デバイス%uを開けません。-l でデバイスの一覧を表示できます。\n"), playback->device_id);
    print_detail(playback);
}
