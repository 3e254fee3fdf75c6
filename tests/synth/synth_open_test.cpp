// Opening and closing device 0 rendering to a WAV file: every set-up it cannot honour makes
// the opening fail with its reason and not a word from the libraries on the console (the valgrind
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
#include <fluidsynth.h>
#include <glib.h>

#include "clock.h"
#include "live_wav.h"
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
        std::remove(broken_soundfont.c_str());
        std::remove(wav.c_str());
        std::remove(console.c_str());
    }

    // Opens device 0 (into wav_path, or on the speakers when it is null) with standard output and
    // error sent to a file; what they received.
    std::unique_ptr<smf::device> open_quietly(const char *wav_path, const char *soundfont, smf::open_failure *failure,
                                              std::string *printed)
    {
        std::fflush(stdout);
        std::fflush(stderr);
        int saved_out = dup(1), saved_err = dup(2);
        std::FILE *sink = std::fopen(console.c_str(), "w");
        dup2(fileno(sink), 1);
        dup2(fileno(sink), 2);
        std::unique_ptr<smf::device> result;
        if (wav_path) {
            result = open_live_wav(wav_path, failure, soundfont);
        } else {
            smf::open_request request;
            request.playback_clock = &smf::system_clock();
            request.soundfont = soundfont;
            result = smf::open_device(request, failure);
        }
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
    int why;                    // the reason the opening gives
    const char *soundfont;      // null for the system's; "BROKEN" for the file written below
    const char *broken_source;  // the broken soundfont is the start of this file, or
    const char *broken_text;    // this text
    const char *wav;            // null for a fresh temporary file, "SPEAKERS" for none
};

const failing_setup failing_setups[] = {
    {"the soundfont does not exist", smf::OPEN_NO_SOUNDFONT, "/nonexistent/gm.sf2", nullptr, "", nullptr},
    {"the soundfont is text", smf::OPEN_NO_SOUNDFONT, "BROKEN", nullptr, "not a soundfont\n", nullptr},
    {"the soundfont is cut short", smf::OPEN_NO_SOUNDFONT, "BROKEN", gm_soundfont, "", nullptr},
    {"the WAV file cannot be created", smf::OPEN_FILE_NOT_CREATED, nullptr, nullptr, "", "/nonexistent/folder/out.wav"},
    {"no sound output can be reached", smf::OPEN_NO_SOUND_OUTPUT, nullptr, nullptr, "", "SPEAKERS"},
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
        bool speakers = s.wav && std::string(s.wav) == "SPEAKERS";
        if (speakers)
            without_sound_output();
        smf::open_failure failure;
        std::string printed;
        EXPECT_EQ(nullptr, open_quietly(speakers ? nullptr : s.wav ? s.wav : wav.c_str(),
                                        soundfont.empty() ? nullptr : soundfont.c_str(), &failure, &printed));
        EXPECT_EQ(s.why, failure.why);
        EXPECT_EQ("", printed);
    }
}

TEST_F(SynthOpen, ClosingFinishesAFileAsLongAsTheDeviceWasOpen)
{
    smf::open_failure failure;
    std::unique_ptr<smf::device> device = open_live_wav(wav.c_str(), &failure);
    ASSERT_NE(nullptr, device);
    const uint8_t note[] = {0x90, 0x3C, 0x64};
    EXPECT_EQ(smf::DEVICE_OK, device->send(note, 3, smf::system_clock().now_ms(), smf::MESSAGE_SHORT));
    smf::system_clock().sleep_ms(300, nullptr);
    device.reset();

    std::string format = command_output("soxi '" + wav + "' 2>&1");
    EXPECT_NE(std::string::npos, format.find("Channels       : 2")) << format;
    EXPECT_NE(std::string::npos, format.find("Sample Rate    : 44100")) << format;
    EXPECT_NE(std::string::npos, format.find("Precision      : 16-bit")) << format;
    EXPECT_GE(length_ms(wav), 300.0);
    EXPECT_GT(rms_between(wav, 50, 250), 0.001) << "the note is not in the file";
}

// The libraries' hooks are ours only while device 0 calls them: afterwards the program's own GLib
// warnings and FluidSynth messages print as before.
TEST_F(SynthOpen, TheProgramsOwnLibraryMessagesStillPrintAfterward)
{
    smf::open_failure failure;
    std::string printed;
    std::unique_ptr<smf::device> device = open_quietly(wav.c_str(), nullptr, &failure, &printed);
    ASSERT_NE(nullptr, device);
    device.reset();

    testing::internal::CaptureStderr();
    g_warning("the program's own warning");
    g_log("libInstPatch", G_LOG_LEVEL_WARNING, "a library's warning");
    fluid_log(FLUID_WARN, "the program's own synthesizer message");
    const std::string after = testing::internal::GetCapturedStderr();
    EXPECT_NE(std::string::npos, after.find("the program's own warning")) << after;
    EXPECT_NE(std::string::npos, after.find("a library's warning")) << after;
    EXPECT_NE(std::string::npos, after.find("the program's own synthesizer message")) << after;
}

}  // namespace
