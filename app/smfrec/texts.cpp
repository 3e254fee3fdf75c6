/*
 * Maps each smfrec_text to its message through one table indexed by the enum value. Strings in the
 * table are only marked with N_ and go through _ when looked up. text_with fills a text's one %s
 * into a string sized to fit.
 */
#include "texts.h"

#include "program_text.h"

#include <vector>
#include <cstdio>

namespace {

// Holds one entry per enum value before TEXT_COUNT, in the enum's order. The comment above each
// entry names the value it belongs to, and reordering either side shows the wrong text.
const char *const texts[TEXT_COUNT] = {
    // TEXT_USAGE
    N_("使い方: smfrec [-d 入力] [-t 秒] [--tempo BPM] [--keep-realtime] 出力.mid\n"
    "        smfrec --play 曲.mid -p 出力デバイス [--merge] [-d 入力] 出力.mid\n"
    "        smfrec -l\n"
    "  -l               MIDI入力の一覧を表示します\n"
    "  -d 入力          録音する入力 (番号か名前の一部)。省略すると自分の入力ポート smfrec を開きます\n"
    "  -t 秒            この秒数で録音を終えます (省略すると Ctrl+C まで)\n"
    "  --tempo BPM      ファイルのテンポ (4分音符/分、既定 120)。1拍は480ティック\n"
    "  --keep-realtime  クロックやアクティブセンシングも記録します (既定では捨てます)\n"
    "  --play 曲.mid    曲を再生しながら録音します (曲の始まりがティック0)\n"
    "  -p デバイス      --play の曲を鳴らす出力デバイス (番号か名前の一部、既定 0)\n"
    "  --merge          曲のトラックと録音したトラックをフォーマット1で保存します\n"),
    // TEXT_NO_INPUTS
    N_("MIDI入力がありません\n"),
    // TEXT_INPUTS_HEADING
    N_("MIDI入力:\n"),
    // TEXT_INPUT_UNKNOWN
    N_("「%s」という名前のMIDI入力はありません。\n"),
    // TEXT_INPUT_AMBIGUOUS
    N_("「%s」に当てはまるMIDI入力が複数あります。\n"),
    // TEXT_OUTPUT_UNKNOWN
    N_("「%s」という名前の出力デバイスはありません。\n"),
    // TEXT_OUTPUT_AMBIGUOUS
    N_("「%s」に当てはまる出力デバイスが複数あります。\n"),
    // TEXT_INPUT_NOT_OPENED
    N_("MIDI入力 %s を開けません。\n"),
    // TEXT_NO_OWN_PORT
    N_("自分の入力ポートを開けません (JACK サーバーも ALSA シーケンサーも見つかりません)。-d で入力を選んでください。\n"),
    // TEXT_NO_OWN_PORT_HERE
    N_("このシステムでは自分の入力ポートを開けません。-d で入力を選んでください (smfrec -l で一覧を表示します)。\n"),
    // TEXT_WAITING_ON_PORT
    N_("入力ポート %s で録音します。Ctrl+C で終わります。\n"),
    // TEXT_RECORDING_FROM
    N_("%s から録音します。Ctrl+C で終わります。\n"),
    // TEXT_STATUS_LINE: time, message count, last note
    N_("録音中 %s  メッセージ %lu  最後のノート %s"),
    // TEXT_NO_NOTE_YET
    N_("なし"),
    // TEXT_SOURCE_GONE
    N_("MIDI入力がなくなりました。それまでに録音した分を保存します。\n"),
    // TEXT_OVERFLOW
    N_("受信が追いつかず、%lu 個のパケットが失われました。\n"),
    // TEXT_BROKEN_SYSEX
    N_("途中で切れたシステムエクスクルーシブ %lu 個は記録しませんでした。\n"),
    // TEXT_SAVED
    N_("%s に保存しました (%lu メッセージ、%s)。\n"),
    // TEXT_SAVE_FAILED
    N_("%s に保存できませんでした: %s\n"),
    // TEXT_SONG_NOT_MERGED
    N_("曲と録音を一つのファイルにまとめられません: %s\n"),
    // TEXT_PLAY_FAILED
    N_("曲を再生できませんでした (出力デバイス %s)。\n"),
    // TEXT_PLAYING
    N_("%s を再生しながら録音します。\n"),
    // TEXT_NO_MEMORY
    N_("メモリが足りません。\n"),
    // TEXT_OPT_NEEDS_VALUE
    N_("オプションに値がありません: %s"),
    // TEXT_OPT_BAD_SECONDS
    N_("-t の秒数が読めません (0 より大きい数で指定します): %s"),
    // TEXT_OPT_BAD_TEMPO
    N_("--tempo が読めません (3.6 から 60000000 の数で指定します): %s"),
    // TEXT_OPT_UNKNOWN
    N_("不明なオプションです: %s"),
    // TEXT_OPT_TWO_FILES
    N_("出力ファイルは一つだけです: %s"),
    // TEXT_OPT_NO_FILE
    N_("出力ファイルがありません"),
    // TEXT_OPT_MERGE_ALONE
    N_("--merge は --play と一緒に使います"),
};

}  // namespace

const char *text(smfrec_text which)
{
    // A value at or past TEXT_COUNT gives an empty string instead of reading past the table.
    return which < TEXT_COUNT ? _(texts[which]) : "";
}

std::string text_with(smfrec_text which, const std::string &value)
{
    const char *format = text(which);
    // A first call with no buffer only counts the bytes the result needs, not counting the
    // terminating zero. Only the one value is passed, so this suits just texts whose sole
    // conversion is %s.
    const int size = std::snprintf(nullptr, 0, format, value.c_str());
    // A negative count means formatting failed, and the format comes back unfilled.
    if (size < 0)
        return format;
    // One byte more than the count holds the terminating zero, so the second call writes the whole
    // text: a 20-byte result takes a 21-byte buffer.
    std::vector<char> out(static_cast<size_t>(size) + 1);
    std::snprintf(out.data(), out.size(), format, value.c_str());
    return out.data();
}
