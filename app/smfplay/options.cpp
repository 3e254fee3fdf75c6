#include "options.h"

#include <cerrno>
#include <cstdlib>

#include "program_text.h"

namespace {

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
    size_t dot = text.find('.');
    std::string whole = text.substr(0, dot);
    if (!all_digits(whole) || (dot != std::string::npos && !all_digits(text.substr(dot + 1))))
        return false;
    if (whole.size() > 12)
        return false;  // far beyond any song; keeps the value exact
    *value = std::strtod(text.c_str(), nullptr);
    return *value < limit;
}

// The value of an option: attached ("-d1", "--wav=x") or the next argument.
bool take_value(const std::vector<std::string> &arguments, size_t *i, size_t name_length,
                std::string *value)
{
    const std::string &argument = arguments[*i];
    if (argument.size() > name_length) {
        size_t from = name_length + (argument[name_length] == '=' && argument[1] == '-' ? 1 : 0);
        *value = argument.substr(from);
        return true;
    }
    if (*i + 1 >= arguments.size())
        return false;
    *value = arguments[++*i];
    return true;
}

}  // namespace

bool parse_device_number(const std::string &text, unsigned *number)
{
    if (!all_digits(text) || text.size() > 9)
        return false;
    *number = static_cast<unsigned>(std::strtoul(text.c_str(), nullptr, 10));
    return true;
}

bool parse_start(const std::string &text, double *seconds)
{
    std::vector<std::string> parts;
    size_t from = 0;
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
        if (!parse_decimal(parts[i], i == 0 ? 1e12 : 60.0, &value))
            return false;
        total = total * 60 + value;
    }
    *seconds = total;
    return true;
}

int parse_options(const std::vector<std::string> &arguments, smfplay_options *options, std::string *error)
{
    struct valued {
        const char *short_name, *long_name;
        std::string *into;
    };
    std::string device, start, wav_limit, tempo;
    bool device_given = false, start_given = false, wav_limit_given = false, tempo_given = false;
    const valued with_values[] = {{"-d", "--device", &device}, {"-s", "--start", &start},
                                  {nullptr, "--wav", &options->wav}, {nullptr, "--soundfont", &options->soundfont},
                                  {nullptr, "--wav-limit", &wav_limit}, {nullptr, "--tempo", &tempo},
                                  {nullptr, "--text-encoding", &options->text_encoding}};
    bool only_files = false;
    for (size_t i = 0; i < arguments.size(); ++i) {
        const std::string &argument = arguments[i];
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
            if (argument.size() > 6)
                count = argument.substr(7);
            else if (i + 1 < arguments.size() && all_digits(arguments[i + 1]))
                count = arguments[++i];
            else {
                options->loops = 0;
                continue;
            }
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
        if (!take_value(arguments, &i, name_length, option->into) || option->into->empty()) {
            *error = _("オプションに値がありません: ") + argument;
            return OPTIONS_BAD;
        }
        device_given = device_given || option->into == &device;
        start_given = start_given || option->into == &start;
        wav_limit_given = wav_limit_given || option->into == &wav_limit;
        tempo_given = tempo_given || option->into == &tempo;
    }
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
    if (wav_limit_given && (!parse_start(wav_limit, &options->wav_limit) || options->wav_limit <= 0)) {
        *error = _("--wav-limit の長さが読めません (秒または時:分:秒で指定します): ") + wav_limit;
        return OPTIONS_BAD;
    }
    unsigned number = 0;
    if (!options->wav.empty() && !(parse_device_number(options->device, &number) && number == 0)) {
        *error = _("--wav はデバイス0 (内蔵シンセサイザー) の音を書き出します: -d と一緒には使えません");
        return OPTIONS_BAD;
    }
    if (!options->wav.empty() && options->loops == 0) {
        *error = _("--wav には回数なしの --loop は使えません (止めるまで続く曲は書き出せません)");
        return OPTIONS_BAD;
    }
    if (options->files.empty() && !options->list && !options->help && !options->version) {
        *error = _("再生するファイルを指定してください");
        return OPTIONS_BAD;
    }
    return OPTIONS_OK;
}

const char *usage_text()
{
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
           "  -h, --help            この説明を表示します\n"
           "  --version             版を表示します\n"
           "端末での操作 (標準入力が端末のとき):\n"
           "  スペース 一時停止と再開   左右の矢印 5秒戻る・進む   + と - テンポを10%上げる・下げる\n"
           "  n 次のファイル            q 再生をやめて終了します\n");
}
