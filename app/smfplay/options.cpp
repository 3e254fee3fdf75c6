/*
 * Turns the arguments after the program name into smfplay_options in two passes. The first pass
 * walks the arguments: it collects files, sets the plain flags, reads --loop, and stores each
 * valued option's raw text. The second pass converts and range-checks those texts, then checks how
 * the options combine with device 0 and the loop count. The first problem found fills *error and
 * returns OPTIONS_BAD. The number helpers accept only ASCII digits and a dot, so strtod and strtol
 * never see signs they did not expect, blanks, exponents or hexadecimal.
 */
#include "options.h"

#include <cerrno>
#include <cstdlib>

#include "program_text.h"
#include "smf_player.h"

namespace {

// True only for a non-empty run of ASCII digits; every parser here checks with it before
// converting.
bool all_digits(const std::string &text)
{
    if (text.empty())
        return false;
    for (char c : text)
        if (c < '0' || c > '9')
            return false;
    return true;
}

// Digits with an optional fraction ("15", "15.5"); below limit when there is one.
bool parse_decimal(const std::string &text, double limit, double *value)
{
    // Splits at the first dot: "15.5" gives "15" and "5". A second dot leaves a non-digit in the
    // fraction and fails, as do ".5" and "15." with their empty side.
    size_t dot = text.find('.');
    std::string whole = text.substr(0, dot);
    if (!all_digits(whole) || (dot != std::string::npos && !all_digits(text.substr(dot + 1))))
        return false;
    if (whole.size() > 12)
        return false;  // far beyond any song; keeps the value exact
    *value = std::strtod(text.c_str(), nullptr);
    // *value is written before the limit is checked, so it holds a number even on false. With a
    // limit of 60, "59.9" passes and "60" fails.
    return *value < limit;
}

// The value of an option: attached ("-d1", "--wav=x") or the next argument.
bool take_value(const std::vector<std::string> &arguments, size_t *i, size_t name_length,
                std::string *value)
{
    const std::string &argument = arguments[*i];
    if (argument.size() > name_length) {
        // For a long option the character after the name is '=' and is skipped: "--wav=x.wav",
        // name length 5, gives "x.wav". A short option keeps the rest as it is, so "-d1" gives "1"
        // and "-d=1" gives "=1".
        size_t from = name_length + (argument[name_length] == '=' && argument[1] == '-' ? 1 : 0);
        *value = argument.substr(from);
        return true;
    }
    // Nothing attached: the next argument is the value, and *i moves past it so the caller's loop
    // does not read it again.
    if (*i + 1 >= arguments.size())
        return false;
    *value = arguments[++*i];
    return true;
}

// A whole number with an optional sign ("-3", "+12", "7"), of at most four digits.
bool parse_signed(const std::string &text, int *value)
{
    // The sign is dropped only for the check; strtol reads the whole text, so "-3" gives -3. A
    // lone sign leaves no digits and fails.
    std::string digits = !text.empty() && (text[0] == '-' || text[0] == '+') ? text.substr(1) : text;
    if (!all_digits(digits) || digits.size() > 4)
        return false;
    *value = static_cast<int>(std::strtol(text.c_str(), nullptr, 10));
    return true;
}

// A number given to an option, within low and high.
bool decimal_within(const std::string &text, double low, double high, double *value)
{
    // The huge limit leaves the range to low and high, both inclusive: "4.0" passes for a high of
    // 4.
    return parse_decimal(text, 1e12, value) && *value >= low && *value <= high;
}

}  // namespace

// *mask starts at 0 and fills item by item, so after a false it may hold the bits of the items
// before the bad one.
bool parse_channels(const std::string &text, unsigned *mask)
{
    *mask = 0;
    size_t from = 0;
    for (;;) {
        size_t comma = text.find(',', from);
        // Each comma-separated item is "n" or "n-m". A trailing or doubled comma gives an empty
        // item, which fails the digit check.
        std::string item = text.substr(from, comma == std::string::npos ? std::string::npos : comma - from);
        size_t dash = item.find('-');
        std::string first = item.substr(0, dash), last = dash == std::string::npos ? first : item.substr(dash + 1);
        if (!all_digits(first) || !all_digits(last) || first.size() > 2 || last.size() > 2)
            return false;
        long low = std::strtol(first.c_str(), nullptr, 10), high = std::strtol(last.c_str(), nullptr, 10);
        // Example: "1,3,5-8" sets bits 0, 2 and 4 to 7, giving 0xF5. "0", "17" and "4-1" are
        // refused here.
        if (low < 1 || high > 16 || low > high)
            return false;
        for (long channel = low; channel <= high; ++channel)
            *mask |= 1u << (channel - 1);
        if (comma == std::string::npos)
            return true;
        from = comma + 1;
    }
}

bool parse_device_number(const std::string &text, unsigned *number)
{
    // At most nine digits, so the value fits an unsigned of 32 bits without overflow. An empty
    // text or a device name is false.
    if (!all_digits(text) || text.size() > 9)
        return false;
    *number = static_cast<unsigned>(std::strtoul(text.c_str(), nullptr, 10));
    return true;
}

bool parse_start(const std::string &text, double *seconds)
{
    std::vector<std::string> parts;
    size_t from = 0;
    // Splits at every colon: "1:02:05" gives "1", "02" and "05". A text with no colon is one part,
    // read as seconds.
    for (size_t colon; (colon = text.find(':', from)) != std::string::npos; from = colon + 1)
        parts.push_back(text.substr(from, colon - from));
    parts.push_back(text.substr(from));
    if (parts.size() > 3)
        return false;
    double total = 0, value = 0;
    for (size_t i = 0; i < parts.size(); ++i) {
        bool last = i + 1 == parts.size();
        // Hours or minutes lead and are whole; the parts after the first stay below 60.
        if (!last && !all_digits(parts[i]))
            return false;
        // Two digits before any decimal point after the first part: "1:5" and "1:5.5" are taken
        // for typing slips, not 1:05 and 1:05.5.
        if (i > 0 && parts[i].find('.') != 2 && !(parts[i].size() == 2 && all_digits(parts[i])))
            return false;
        // Only the first part may be any size. Later parts must be below 60, so "1:60" fails.
        if (!parse_decimal(parts[i], i == 0 ? 1e12 : 60.0, &value))
            return false;
        // Each part shifts the earlier ones up by sixty: "1:02:05" is (1 × 60 + 2) × 60 + 5 = 3725
        // seconds, and "1:15.5" is 75.5. An empty text fails in parse_decimal, and a leading '-'
        // fails the digit checks.
        total = total * 60 + value;
    }
    *seconds = total;
    return true;
}

int parse_options(const std::vector<std::string> &arguments, smfplay_options *options, std::string *error)
{
    // short_name is null for options with only a long form. into receives the raw text, either a
    // local converted below or an options field used as given.
    struct valued {
        const char *short_name, *long_name;
        std::string *into;
    };
    std::string device, start, wav_limit, tempo;
    bool device_given = false, start_given = false, wav_limit_given = false, tempo_given = false;
    // The practice options, read once all are known; empty: not given.
    std::string transpose, mute, solo, ab, count_in, tempo_step, tempo_max, gain, volume;
    // A short name matches any argument beginning with it, so "-dfoo" is -d with "foo". A long
    // name matches only itself or itself followed by '=', so "--wav" never catches "--wav-limit",
    // and the table's order does not matter.
    const valued with_values[] = {{"-d", "--device", &device}, {"-s", "--start", &start},
                                  {nullptr, "--wav", &options->wav}, {nullptr, "--soundfont", &options->soundfont},
                                  {nullptr, "--wav-limit", &wav_limit}, {nullptr, "--tempo", &tempo},
                                  {nullptr, "--text-encoding", &options->text_encoding},
                                  {nullptr, "--transpose", &transpose}, {nullptr, "--mute", &mute},
                                  {nullptr, "--solo", &solo}, {nullptr, "--ab", &ab},
                                  {nullptr, "--count-in", &count_in}, {nullptr, "--tempo-step", &tempo_step},
                                  {nullptr, "--tempo-max", &tempo_max}, {nullptr, "--gain", &gain},
                                  {nullptr, "--volume", &volume}, {nullptr, "--render", &options->render}};
    bool only_files = false;
    for (size_t i = 0; i < arguments.size(); ++i) {
        const std::string &argument = arguments[i];
        // An empty argument and "-" (standard input) count as files, as does everything after
        // "--".
        if (only_files || argument.empty() || argument[0] != '-' || argument == "-") {
            options->files.push_back(argument);
            continue;
        }
        if (argument == "--") {
            only_files = true;
            continue;
        }
        if (argument == "-l" || argument == "--list") {
            options->list = true;
            continue;
        }
        if (argument == "-h" || argument == "--help") {
            options->help = true;
            continue;
        }
        if (argument == "--version") {
            options->version = true;
            continue;
        }
        if (argument == "--lyrics") {
            options->lyrics = true;
            continue;
        }
        // --loop alone plays until stopped; a count is attached (--loop=3) or the next argument
        // when that is a number (a file named by digits alone is then ./3).
        if (argument == "--loop" || argument.compare(0, 7, "--loop=") == 0) {
            std::string count;
            // The argument already matched "--loop" or "--loop=", so a size above 6 means the '='
            // form. "--loop=" leaves an empty count, which is refused below.
            if (argument.size() > 6)
                count = argument.substr(7);
            else if (i + 1 < arguments.size() && all_digits(arguments[i + 1]))
                count = arguments[++i];
            else {
                // 0 means until stopped, which --wav and --render refuse further on.
                options->loops = 0;
                continue;
            }
            // At most six digits and at least 1, so "--loop=0" is an error.
            if (!all_digits(count) || count.size() > 6 || std::strtol(count.c_str(), nullptr, 10) < 1) {
                *error = _("--loop の回数が読めません (1 以上の整数で指定します): ") + count;
                return OPTIONS_BAD;
            }
            options->loops = static_cast<int>(std::strtol(count.c_str(), nullptr, 10));
            continue;
        }
        const valued *option = nullptr;
        size_t name_length = 0;
        for (const valued &v : with_values) {
            if (v.short_name && argument.compare(0, 2, v.short_name) == 0)
                option = &v, name_length = 2;
            else if (argument == v.long_name || argument.compare(0, std::string(v.long_name).size() + 1,
                                                                 std::string(v.long_name) + "=") == 0)
                option = &v, name_length = std::string(v.long_name).size();
            if (option)
                break;
        }
        if (!option) {
            *error = _("不明なオプションです: ") + argument;
            return OPTIONS_BAD;
        }
        // An empty value, as in "--wav=", is refused. This is what lets the second pass treat an
        // empty string as an option not given; a repeated option keeps its last value.
        if (!take_value(arguments, &i, name_length, option->into) || option->into->empty()) {
            *error = _("オプションに値がありません: ") + argument;
            return OPTIONS_BAD;
        }
        device_given = device_given || option->into == &device;
        start_given = start_given || option->into == &start;
        wav_limit_given = wav_limit_given || option->into == &wav_limit;
        tempo_given = tempo_given || option->into == &tempo;
    }
    // Conversion starts only now, after every argument is read, so each check sees the final value
    // of its option.
    if (tempo_given && (!parse_decimal(tempo, 1e12, &options->tempo) || options->tempo < 0.25 || options->tempo > 4.0)) {
        *error = _("--tempo の倍率が読めません (0.25 から 4.0 の数で指定します): ") + tempo;
        return OPTIONS_BAD;
    }
    if (device_given)
        options->device = device;
    if (start_given && !parse_start(start, &options->start)) {
        *error = _("開始位置が読めません (秒または分:秒で指定します): ") + start;
        return OPTIONS_BAD;
    }
    // A length of 0 is refused along with the forms parse_start rejects.
    if (wav_limit_given && (!parse_start(wav_limit, &options->wav_limit) || options->wav_limit <= 0)) {
        *error = _("--wav-limit の長さが読めません (秒または時:分:秒で指定します): ") + wav_limit;
        return OPTIONS_BAD;
    }
    if (!transpose.empty() && (!parse_signed(transpose, &options->transpose) || options->transpose < -24 ||
                               options->transpose > 24)) {
        *error = _("--transpose の半音数が読めません (-24 から 24 の整数で指定します): ") + transpose;
        return OPTIONS_BAD;
    }
    // --solo replaces the default mask, then --mute clears its channels from whatever stands:
    // "--solo 1-4 --mute 2" gives 0x000F & ~0x0002 = 0x000D. --mute alone clears bits from 0xFFFF.
    unsigned channels = 0;
    if (!solo.empty()) {
        if (!parse_channels(solo, &channels)) {
            *error = _("--solo のチャンネルが読めません (1 から 16 をカンマ区切りで、範囲は 1-4 のように指定します): ") + solo;
            return OPTIONS_BAD;
        }
        options->channel_mask = channels;
    }
    if (!mute.empty()) {
        if (!parse_channels(mute, &channels)) {
            *error = _("--mute のチャンネルが読めません (1 から 16 をカンマ区切りで、範囲は 1-4 のように指定します): ") + mute;
            return OPTIONS_BAD;
        }
        // The & 0xFFFF keeps the complement's bits above channel 16 out of the mask.
        options->channel_mask &= ~channels & 0xFFFF;
    }
    if (!ab.empty()) {
        // Splits at the first dash. parse_start never accepts '-', so "1:00-1:30" gives A = 60 and
        // B = 90, and a second dash makes B fail.
        size_t dash = ab.find('-');
        if (dash == std::string::npos || !parse_start(ab.substr(0, dash), &options->ab_a) ||
            !parse_start(ab.substr(dash + 1), &options->ab_b)) {
            *error = _("--ab の区間が読めません (開始-終了 を -s と同じ形で指定します。例: 1:00-1:30): ") + ab;
            return OPTIONS_BAD;
        }
        if (options->ab_b <= options->ab_a) {
            *error = _("--ab の終わり (B) が始め (A) より前か同じです: ") + ab;
            return OPTIONS_BAD;
        }
        options->ab = true;
    }
    double value = 0;
    if (!count_in.empty()) {
        // Two digits at most and no more than 32, so 0 to 32.
        if (!all_digits(count_in) || count_in.size() > 2 || std::strtol(count_in.c_str(), nullptr, 10) > 32) {
            *error = _("--count-in の回数が読めません (0 から 32 の整数で指定します): ") + count_in;
            return OPTIONS_BAD;
        }
        options->count_in = static_cast<int>(std::strtol(count_in.c_str(), nullptr, 10));
    }
    if (!tempo_step.empty() && !decimal_within(tempo_step, 0.0, 4.0, &options->tempo_step)) {
        *error = _("--tempo-step の倍率が読めません (0 から 4.0 の数で指定します): ") + tempo_step;
        return OPTIONS_BAD;
    }
    if (!tempo_max.empty() && !decimal_within(tempo_max, 0.25, 4.0, &options->tempo_max)) {
        *error = _("--tempo-max の倍率が読めません (0.25 から 4.0 の数で指定します): ") + tempo_max;
        return OPTIONS_BAD;
    }
    if (!gain.empty() && !decimal_within(gain, 0.0, 10.0, &options->gain)) {
        *error = _("--gain の値が読めません (0 から 10 の数で指定します): ") + gain;
        return OPTIONS_BAD;
    }
    if (!volume.empty()) {
        // The digit check refuses a fraction that decimal_within alone would take, keeping
        // --volume a whole number.
        if (!all_digits(volume) || volume.size() > 3 || !decimal_within(volume, 0, 200, &value)) {
            *error = _("--volume の音量が読めません (0 から 200 の整数 (%) で指定します): ") + volume;
            return OPTIONS_BAD;
        }
        options->volume = static_cast<int>(value);
    }
    unsigned number = 0;
    // True when the device, given or default, is the number 0 ("0" or "00"); a device name never
    // is. The output and gain checks below need it.
    const bool device_0 = parse_device_number(options->device, &number) && number == 0;
    if (!options->render.empty()) {
        if (smf_render_format(options->render.c_str()) == SMF_RENDER_UNKNOWN) {
            *error = _("--render の形式が分かりません (拡張子 .wav, .flac, .ogg, .opus で指定します): ") + options->render;
            return OPTIONS_BAD;
        }
        if (!options->wav.empty()) {
            *error = _("--render と --wav は一緒には使えません");
            return OPTIONS_BAD;
        }
        if (!device_0) {
            *error = _("--render はデバイス0 (内蔵シンセサイザー) の音を書き出します: -d と一緒には使えません");
            return OPTIONS_BAD;
        }
        if (options->loops == 0) {
            *error = _("--render には回数なしの --loop は使えません (止めるまで続く曲は書き出せません)");
            return OPTIONS_BAD;
        }
        // A .wav render becomes a --wav request and render is emptied, so later code sees only
        // wav. Other formats stay in render and allow a single file.
        if (smf_render_format(options->render.c_str()) == SMF_RENDER_WAV) {
            options->wav = options->render;  // as --wav writes it: the songs one after another
            options->render.clear();
        } else if (options->files.size() > 1) {
            *error = _("--render で .flac, .ogg, .opus に書き出せる曲はひとつだけです (続けて書き足せません)");
            return OPTIONS_BAD;
        }
    }
    // These checks run after the --render block, so a .wav render moved into wav passes through
    // them as well.
    if (!gain.empty() && !device_0) {
        *error = _("--gain はデバイス0 (内蔵シンセサイザー) の音量です: -d と一緒には使えません");
        return OPTIONS_BAD;
    }
    if (!options->wav.empty() && !device_0) {
        *error = _("--wav はデバイス0 (内蔵シンセサイザー) の音を書き出します: -d と一緒には使えません");
        return OPTIONS_BAD;
    }
    if (!options->wav.empty() && options->loops == 0) {
        *error = _("--wav には回数なしの --loop は使えません (止めるまで続く曲は書き出せません)");
        return OPTIONS_BAD;
    }
    // --list, --help and --version need no file.
    if (options->files.empty() && !options->list && !options->help && !options->version) {
        *error = _("再生するファイルを指定してください");
        return OPTIONS_BAD;
    }
    // Standard input can be read once, so "-" may appear only once among the files.
    int from_standard_input = 0;
    for (const std::string &file : options->files)
        from_standard_input += file == "-" ? 1 : 0;
    if (from_standard_input > 1) {
        *error = _("標準入力 (-) から読める曲はひとつだけです");
        return OPTIONS_BAD;
    }
    return OPTIONS_OK;
}

const char *usage_text()
{
    // The text passes through _ like every message here. The forms and ranges it states should
    // follow the checks above.
    return _("使い方: smfplay [オプション] ファイル.mid...\n"
           "  ファイルを順に再生します。\n"
           "  -l, --list            MIDI出力デバイスの番号と名前を表示します\n"
           "  -d, --device 番号|名前  再生するデバイス (既定は0: 内蔵シンセサイザー)。\n"
           "                        名前は完全一致、なければ大文字小文字を区別しない部分一致\n"
           "  -s, --start 位置      最初のファイルをこの位置から再生します (例: 75, 1.5, 1:15, 1:15.5, 1:02:05;\n"
           "                        2番目からの部分は2桁: 1:5 や 1:5.5 は受け付けません)\n"
           "  --wav ファイル.wav     デバイス0の音をスピーカーではなくWAVファイルに書き出します\n"
           "  --wav-limit 長さ       これより長い曲は書き出しません (既定 4:00:00。秒または時:分:秒)\n"
           "  --soundfont ファイル   デバイス0で使うサウンドフォント (.sf2)\n"
           "  --tempo 倍率           テンポを倍率で変えて再生します (0.25 から 4.0、既定 1)\n"
           "  --loop [回数]          各曲を回数だけ繰り返します (回数なし: 止めるまで)。曲に\n"
           "                        loopStart と loopEnd のマーカー、またはコントローラー111があれば\n"
           "                        その間を繰り返します\n"
           "  --lyrics              歌詞とテキストイベントを曲に合わせて表示します\n"
           "  --text-encoding 名前   歌詞とテキストの文字コード (既定: UTF-8、でなければ CP932、\n"
           "                        でなければ ISO-8859-1 として読みます)\n"
           "  --transpose 半音数     音の高さを半音単位で変えます (-24 から 24。チャンネル10は変えません)\n"
           "  --mute リスト          これらのチャンネルの音を消します (1 から 16。例: 1,3,5-8)。\n"
           "                        コントローラー、プログラム、ピッチベンドは送ります\n"
           "  --solo リスト          これらのチャンネルだけを鳴らします (--mute と同じ書き方)\n"
           "  --ab A-B              最初のファイルの A から B までだけを再生します (A と B は -s と同じ形。\n"
           "                        例: 1:00-1:30)。--loop で繰り返します\n"
           "  --count-in 回数        各回の前にチャンネル10でカウント (サイドスティック) を入れます\n"
           "                        (0 から 32。A での拍子とテンポで)\n"
           "  --tempo-step 倍率      2回目から毎回テンポの倍率にこれを足します (0 から 4.0)\n"
           "  --tempo-max 倍率       --tempo-step で上げるテンポの上限 (0.25 から 4.0、既定 4)\n"
           "  --gain 値             デバイス0の出力の大きさ (0 から 10。既定はシンセサイザーのもの)\n"
           "  --volume パーセント    各チャンネルの音量 (コントローラー7) をこの割合にします (0 から 200)\n"
           "  --render ファイル      デバイス0の音をファイルに書き出します。形式は拡張子で決まります\n"
           "                        (.wav, .flac, .ogg, .opus)\n"
           "  ファイル名が - のときは標準入力から曲を読みます\n"
           "  -h, --help            この説明を表示します\n"
           "  --version             版を表示します\n"
           "端末での操作 (標準入力が端末のとき):\n"
           "  スペース 一時停止と再開   左右の矢印 5秒戻る・進む   + と - テンポを10%上げる・下げる\n"
           "  t と T 半音下げる・上げる   1 から 9 と 0 チャンネル1から9と10の消音・解除\n"
           "  a と b 今の位置を A・B にする   c A-B 区間を解除します\n"
           "  n 次のファイル            q 再生をやめて終了します\n");
}
