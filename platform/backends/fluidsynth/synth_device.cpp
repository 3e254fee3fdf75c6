// Device 0: a FluidSynth synthesizer playing a General MIDI soundfont, heard on the speakers or
// rendered into a WAV file. Opening fails, with everything already made undone, when there is no
// soundfont, no sound output or the file cannot be created; the failure says which.
#include <cerrno>
#include <sys/stat.h>
#include <chrono>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <thread>

#include <fluidsynth.h>

#include "../../devices.h"
#include "../byte_device.h"
#include "fast_render.h"
#include "quiet_libraries.h"
#include "soundfont.h"
#include "speakers.h"
#include "synth_messages.h"
#include "wav_render.h"
#include "translation.h"

namespace smf {

namespace {

constexpr uint32_t sample_rate = 44100;

struct render_stopper {
    void operator()(wav_render *render) const { wav_render_stop(render); }
    void operator()(fast_render *render) const { fast_render_stop(render); }
};

// The speakers play on after the last message until every voice has finished its release, up to
// this long: the end of a song rings out, and after a reset (All Sound Off) it is at once.
constexpr auto speakers_tail_limit = std::chrono::seconds(3);

struct speakers_closer {
    fluid_synth_t *synth;
    void operator()(fluid_audio_driver_t *speakers) const
    {
        const auto deadline = std::chrono::steady_clock::now() + speakers_tail_limit;
        while (fluid_synth_get_active_voice_count(synth) > 0 && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        quiet_synth_libraries quiet;  // the audio driver may complain as it closes
        delete_fluid_audio_driver(speakers);
    }
};

// Members are destroyed in reverse order: the output that drives the synthesizer stops first,
// the settings it was made with go last.
struct synth_device final : byte_device {
    std::unique_ptr<fluid_settings_t, decltype(&delete_fluid_settings)> settings{nullptr, delete_fluid_settings};
    std::unique_ptr<fluid_synth_t, decltype(&delete_fluid_synth)> synth{nullptr, delete_fluid_synth};
    std::unique_ptr<fluid_audio_driver_t, speakers_closer> speakers{nullptr, speakers_closer{nullptr}};
    std::unique_ptr<wav_render, render_stopper> render;
    std::unique_ptr<fast_render, render_stopper> render_at_once;
    std::mutex joining;
    sysex_joiner joiner;  // a system exclusive message arriving in pieces

    bool send_bytes(const uint8_t *bytes, size_t length, due_time) override
    {
        std::lock_guard<std::mutex> hold(joining);
        const uint8_t *message = nullptr;
        size_t message_length = 0;
        switch (join_sysex(&joiner, bytes, length, &message, &message_length)) {
        case join_result::hold: return true;
        case join_result::refuse: return false;
        case join_result::apply: break;
        }
        if (!synth_message_complete(message, message_length))
            return false;
        if (render)
            return wav_render_send(render.get(), message, message_length);
        if (render_at_once)
            return fast_render_send(render_at_once.get(), message, message_length);
        return apply_synth_message(synth.get(), message, message_length);
    }

    bool starts_fresh() override { return true; }  // a synthesizer of its own for each opening

    clock *own_clock() override { return render_at_once ? fast_render_clock(render_at_once.get()) : nullptr; }

    std::string failure_detail() override
    {
        return render_at_once ? fast_render_failure(render_at_once.get()) : std::string();
    }
};

std::unique_ptr<device> fail(open_failure *failure, int why, std::string detail = std::string())
{
    failure->why = why;
    failure->detail = std::move(detail);
    return nullptr;
}

// The system's words for errno, with the file they concern.
std::string file_error(const char *path, int error)
{
    return std::string(path) + ": " + std::strerror(error);
}

void list_synth(std::vector<std::string> *names)
{
    names->push_back("FluidSynth built-in synthesizer");
}

std::unique_ptr<device> open_synth(unsigned index, const open_request &request, open_failure *failure)
{
    if (index != 0)
        return fail(failure, OPEN_NO_SUCH_DEVICE);
    quiet_synth_libraries quiet;
    // A file that is not a SoundFont would otherwise be handed to libinstpatch as a possible DLS
    // file, which complains on the console.
    const char *soundfont = find_gm_soundfont(request.soundfont);
    if (!soundfont)
        return fail(failure, OPEN_NO_SOUNDFONT);
    // A FIFO or a device would keep FluidSynth waiting for bytes that may never come; a WAV file
    // written over the soundfont would destroy it.
    struct stat font_file, wav_file;
    if (stat(soundfont, &font_file) == 0 && !S_ISREG(font_file.st_mode))
        return fail(failure, OPEN_NO_SOUNDFONT, std::string(soundfont) + translated(": 通常のファイルではありません"));
    if (request.wav_path && *request.wav_path && stat(request.wav_path, &wav_file) == 0 &&
        stat(soundfont, &font_file) == 0 && wav_file.st_dev == font_file.st_dev && wav_file.st_ino == font_file.st_ino)
        return fail(failure, OPEN_FILE_NOT_CREATED,
                    std::string(request.wav_path) + translated(": このWAVファイルはサウンドフォントと同じファイルです: ") + soundfont);
    if (!fluid_is_soundfont(soundfont)) {
        errno = 0;
        FILE *readable = std::fopen(soundfont, "rb");
        int error = errno;
        if (readable)
            std::fclose(readable);
        return fail(failure, OPEN_NO_SOUNDFONT,
                    readable ? std::string(soundfont) + translated(": SoundFont (SF2) ファイルではありません") : file_error(soundfont, error));
    }

    std::unique_ptr<synth_device> device(new (std::nothrow) synth_device);
    if (!device)
        return fail(failure, OPEN_NO_MEMORY);
    device->settings.reset(new_fluid_settings());
    if (!device->settings)
        return fail(failure, OPEN_NO_MEMORY);
    // Opus is made at 48 kHz only.
    const uint32_t rate = request.render_format == RENDER_OPUS ? 48000 : sample_rate;
    fluid_settings_setnum(device->settings.get(), "synth.sample-rate", rate);
    if (request.gain >= 0)
        fluid_settings_setnum(device->settings.get(), "synth.gain", request.gain);
    device->synth.reset(new_fluid_synth(device->settings.get()));
    if (!device->synth)
        return fail(failure, OPEN_NO_MEMORY);

    // The speakers are tried before the soundfont is loaded, so that a machine without sound
    // gives its answer in milliseconds rather than after reading megabytes.
    const char *wav_path = request.wav_path && *request.wav_path ? request.wav_path : nullptr;
    if (!wav_path) {
        device->speakers = {start_speakers(device->settings.get(), device->synth.get()),
                            speakers_closer{device->synth.get()}};
        if (!device->speakers)
            return fail(failure, OPEN_NO_SOUND_OUTPUT);
    }
    if (fluid_synth_sfload(device->synth.get(), soundfont, 1) == FLUID_FAILED)
        return fail(failure, OPEN_NO_SOUNDFONT, std::string(soundfont) + translated(": 読み込めません"));
    if (wav_path && !request.wav_real_time) {
        std::string error;
        device->render_at_once.reset(fast_render_start(device->synth.get(), rate, wav_path, request.render_format,
                                                       request.wav_append,
                                                       request.playback_clock->now_us(), request.wav_limit, &error));
        if (!device->render_at_once)
            return fail(failure, OPEN_FILE_NOT_CREATED, error);
    } else if (wav_path) {
        errno = 0;
        device->render.reset(wav_render_start(device->synth.get(), sample_rate, wav_path));
        if (!device->render)
            return fail(failure, OPEN_FILE_NOT_CREATED, file_error(wav_path, errno));
    }
    return device;
}

}  // namespace

extern const backend fluidsynth_backend = {"FluidSynth", DEVICE_OUTPUT, list_synth, open_synth};

}  // namespace smf
