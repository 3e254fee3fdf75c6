// Opening and closing device 0 rendering to a WAV file: every set-up it cannot honour makes
// midiOutOpen fail with no handle and not a word from the libraries on the console (the valgrind
// run of this suite checks nothing is left behind), and a device that opens leaves a complete
// file once closed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>
#include <unistd.h>

#include "listening.h"
#include "midi_out.h"
#include "synth_output.h"
#include "temp_files.h"

namespace {

const char *const gm_soundfont = "/usr/share/sounds/sf2/TimGM6mb.sf2";

// Writes the first size bytes of source (or text, when source is null) to path.
void write_file(const std::string &path, const char *source, size_t size, const char *text)
{
    std::vector<uint8_t> bytes = source ? read_file(source) : std::vector<uint8_t>(text, text + std::strlen(text));
    bytes.resize(std::min(bytes.size(), size));
    std::FILE *file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(nullptr, file);
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);
}

class SynthOpen : public testing::Test {
protected:
    void TearDown() override
    {
        platform_synth_render_to_wav(nullptr);
        platform_synth_use_soundfont(nullptr);
        std::remove(broken_soundfont.c_str());
        std::remove(wav.c_str());
        std::remove(console.c_str());
    }

    // Opens device 0 with standard output and error sent to a file; what they received.
    MMRESULT open_quietly(HMIDIOUT *device, std::string *printed)
    {
        std::fflush(stdout);
        std::fflush(stderr);
        int saved_out = dup(1), saved_err = dup(2);
        std::FILE *sink = std::fopen(console.c_str(), "w");
        dup2(fileno(sink), 1);
        dup2(fileno(sink), 2);
        MMRESULT result = midiOutOpen(device, 0, 0, 0, CALLBACK_NULL);
        std::fflush(stdout);
        std::fflush(stderr);
        dup2(saved_out, 1);
        dup2(saved_err, 2);
        close(saved_out);
        close(saved_err);
        std::fclose(sink);
        std::vector<uint8_t> bytes = read_file(console);
        printed->assign(bytes.begin(), bytes.end());
        return result;
    }

    const std::string wav = temp_path("open.wav");
    const std::string broken_soundfont = temp_path("broken.sf2");
    const std::string console = temp_path("console.txt");
};

struct failing_setup {
    const char *what;
    const char *soundfont;      // null for the system's; "BROKEN" for the file written below
    const char *broken_source;  // the broken soundfont is the start of this file, or
    const char *broken_text;    // this text
    const char *wav;            // null for a fresh temporary file, "SPEAKERS" for none
};

const failing_setup failing_setups[] = {
    {"the soundfont does not exist", "/nonexistent/gm.sf2", nullptr, "", nullptr},
    {"the soundfont is text", "BROKEN", nullptr, "not a soundfont\n", nullptr},
    {"the soundfont is cut short", "BROKEN", gm_soundfont, "", nullptr},
    {"the WAV file cannot be created", nullptr, nullptr, "", "/nonexistent/folder/out.wav"},
    {"no sound output can be reached", nullptr, nullptr, "", "SPEAKERS"},
};

// Puts every sound output out of this process's reach, as on a machine without sound: PulseAudio
// pointed at a server that does not exist, ALSA given an empty configuration.
void without_sound_output()
{
    setenv("PULSE_SERVER", "unix:/nonexistent", 1);
    setenv("ALSA_CONFIG_PATH", "/dev/null", 1);
}

TEST_F(SynthOpen, FailsWithoutAHandleOrAWordWhenItCannotPlay)
{
    for (const failing_setup &s : failing_setups) {
        SCOPED_TRACE(s.what);
        write_file(broken_soundfont, s.broken_source, 100000, s.broken_text);
        std::string soundfont = !s.soundfont ? "" : std::string(s.soundfont) == "BROKEN" ? broken_soundfont : s.soundfont;
        ASSERT_EQ(0, platform_synth_use_soundfont(soundfont.c_str()));
        bool speakers = s.wav && std::string(s.wav) == "SPEAKERS";
        if (speakers)
            without_sound_output();
        ASSERT_EQ(0, platform_synth_render_to_wav(speakers ? nullptr : s.wav ? s.wav : wav.c_str()));

        HMIDIOUT device = reinterpret_cast<HMIDIOUT>(&soundfont);
        std::string printed;
        EXPECT_NE(MMSYSERR_NOERROR, open_quietly(&device, &printed));
        EXPECT_EQ(nullptr, device);
        EXPECT_EQ("", printed);
    }
}

TEST_F(SynthOpen, ClosingFinishesAFileAsLongAsTheDeviceWasOpen)
{
    ASSERT_EQ(0, platform_synth_render_to_wav(wav.c_str()));
    HMIDIOUT device = nullptr;
    ASSERT_EQ(MMSYSERR_NOERROR, midiOutOpen(&device, 0, 0, 0, CALLBACK_NULL));
    EXPECT_EQ(MMSYSERR_NOERROR, midiOutShortMsg(device, 0x643C90));
    Sleep(300);
    EXPECT_EQ(MMSYSERR_NOERROR, midiOutClose(device));

    std::string format = command_output("soxi '" + wav + "' 2>&1");
    EXPECT_NE(std::string::npos, format.find("Channels       : 2")) << format;
    EXPECT_NE(std::string::npos, format.find("Sample Rate    : 44100")) << format;
    EXPECT_NE(std::string::npos, format.find("Precision      : 16-bit")) << format;
    EXPECT_GE(length_ms(wav), 300.0);
    EXPECT_GT(rms_between(wav, 50, 250), 0.001) << "the note is not in the file";
}

}  // namespace
