// A short text for every result a program gets from the player.
#include "smf_player.h"

#include "translation.h"

using smf::translated;

const char *smf_play_result_text(int result)
{
    // Each play result gets a text passed through translated; any other value falls to the
    // default, so a non-null text always comes back.
    switch (result) {
    case SMF_PLAY_END_OF_TRACK: return translated("曲の終わりまで再生しました");
    case SMF_PLAY_NO_DEVICE: return translated("デバイスを開けませんでした");
    case SMF_PLAY_DEVICE_LOST: return translated("再生中にデバイスが失われました");
    case SMF_PLAY_SYSEX_ERROR: return translated("SysEx命令または送れないイベントで再生が止まりました");
    case SMF_PLAY_STOPPED: return translated("停止の求めで再生を止めました");
    case SMF_PLAY_NO_SONG: return translated("曲または再生の指定がありません");
    default: return translated("不明な再生結果です");
    }
}

const char *smf_device_result_text(int reason)
{
    // SMF_DEVICE_OPENED has a text of its own, so open_failure can be shown even when the device
    // opened.
    switch (reason) {
    case SMF_DEVICE_OPENED: return translated("デバイスは開けました");
    case SMF_DEVICE_NO_SOUNDFONT: return translated("サウンドフォントが見つからないか、読み込めません");
    case SMF_DEVICE_NO_SOUND_OUTPUT: return translated("音声出力を開始できません");
    case SMF_DEVICE_FILE_NOT_CREATED: return translated("WAVファイルを作成できないか、続きを書けません");
    case SMF_DEVICE_NO_MEMORY: return translated("メモリが足りません");
    case SMF_DEVICE_NOT_BUILT: return translated("このビルドには内蔵シンセサイザーがありません");
    case SMF_DEVICE_NO_SUCH_DEVICE: return translated("その番号のデバイスはありません");
    case SMF_DEVICE_FAILED: return translated("システムがデバイスを開けませんでした");
    default: return translated("不明なデバイスの結果です");
    }
}

const char *smf_control_result_text(int result)
{
    // Both out-of-range and ended results leave the player unchanged, as their texts say.
    switch (result) {
    case SMF_CONTROL_OK: return translated("成功しました");
    case SMF_CONTROL_NO_PLAYER: return translated("プレーヤーがありません");
    case SMF_CONTROL_OUT_OF_RANGE: return translated("値が範囲外です。何も変えていません");
    case SMF_CONTROL_ENDED: return translated("再生は終わっています。何も変えていません");
    default: return translated("不明な操作の結果です");
    }
}
