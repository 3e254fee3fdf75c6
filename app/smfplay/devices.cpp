#include "devices.h"

#include <cstdio>

#include "device_choice.h"
#include "midi_out.h"
#include "options.h"
#ifndef _WIN32
#include "synth_output.h"
#endif

std::vector<std::string> device_names()
{
#ifdef _WIN32
    std::vector<std::string> names;
    UINT count = midiOutGetNumDevs();
    for (UINT id = 0; id < count; ++id) {
        // The A form: the names are in the system's code page, as the program's own texts.
        MIDIOUTCAPSA caps;
        if (midiOutGetDevCapsA(id, &caps, sizeof caps) != MMSYSERR_NOERROR)
            break;  // gone meanwhile: the numbers after it have moved
        names.push_back(caps.szPname);
    }
    return names;
#else
    return platform_device_names();  // whole names, from one look at the system
#endif
}

void print_devices(const std::vector<std::string> &names)
{
    if (names.empty())
        std::printf("MIDI出力デバイスがありません\n");
    for (size_t i = 0; i < names.size(); ++i)
        std::printf("%3zu: %s\n", i, names[i].c_str());
}

bool find_device(const std::string &wanted, unsigned *device_id)
{
    if (parse_device_number(wanted, device_id))
        return true;
    std::vector<std::string> names = device_names();
    int found = choose_device(names, wanted, device_id);
    if (found == DEVICE_CHOSEN)
        return true;
    std::fprintf(stderr, found == DEVICE_AMBIGUOUS ? "「%s」に当てはまるデバイスが複数あります。\n"
                                                   : "「%s」という名前のデバイスはありません。\n",
                 wanted.c_str());
    std::fflush(stdout);
    std::fprintf(stderr, "デバイス:\n");
    for (size_t i = 0; i < names.size(); ++i)
        std::fprintf(stderr, "%3zu: %s\n", i, names[i].c_str());
    return false;
}

void explain_open_failure(unsigned device_id)
{
#ifndef _WIN32
    if (device_id == 0) {
        switch (platform_synth_open_failure()) {
        case SYNTH_NO_SOUNDFONT:
            std::fprintf(stderr, "サウンドフォントが見つかりません。--soundfont ファイル.sf2 で指定できます。"
                                 "(--wav ファイル.wav でWAVファイルへの書き出しもできます)\n");
            return;
        case SYNTH_NO_SOUND_OUTPUT:
            std::fprintf(stderr, "音声出力が見つかりません。--wav ファイル.wav でWAVファイルに書き出せます。\n");
            return;
        case SYNTH_NOT_BUILT:
            std::fprintf(stderr, "このビルドには内蔵シンセサイザーがありません (FluidSynth なしでビルドされました)。"
                                 "-l で他のデバイスを表示できます。\n");
            return;
        case SYNTH_FILE_NOT_CREATED:
            std::fprintf(stderr, "WAVファイルを作成できません。\n");
            return;
        default:
            break;
        }
    }
#endif
    std::fprintf(stderr, "デバイス%uを開けません。-l でデバイスの一覧を表示できます。\n", device_id);
}
