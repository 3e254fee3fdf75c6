// Device 0: a FluidSynth synthesizer playing a General MIDI soundfont, heard on the speakers or
// rendered into a WAV file (platform/synth_output.h). Opening fails, with everything already
// made undone, when there is no soundfont, no sound output or the file cannot be created.
#include <chrono>
#include <memory>
#include <mutex>
#include <new>
#include <thread>

#include <fluidsynth.h>

#include "../output_device.h"
#include "fast_render.h"
#include "quiet_libraries.h"
#include "soundfont.h"
#include "speakers.h"
#include "synth_messages.h"
#include "synth_output.h"
#include "synth_setup.h"
#include "wav_render.h"

const char *const synth_device_name = "FluidSynth built-in synthesizer";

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
        delete_fluid_audio_driver(speakers);
    }
};

// Members are destroyed in reverse order: the output that drives the synthesizer stops first,
// the settings it was made with go last.
struct synth_device final : output_device {
    std::unique_ptr<fluid_settings_t, decltype(&delete_fluid_settings)> settings{nullptr, delete_fluid_settings};
    std::unique_ptr<fluid_synth_t, decltype(&delete_fluid_synth)> synth{nullptr, delete_fluid_synth};
    std::unique_ptr<fluid_audio_driver_t, speakers_closer> speakers{nullptr, speakers_closer{nullptr}};
    std::unique_ptr<wav_render, render_stopper> render;
    std::unique_ptr<fast_render, render_stopper> render_at_once;
    std::mutex joining;
    sysex_joiner joiner;  // a system exclusive message arriving in pieces

    bool send(const uint8_t *bytes, size_t length) override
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
};

std::unique_ptr<output_device> fail(MMRESULT *result, int why)
{
    synth_note_open_failure(why);
    *result = why == SYNTH_NO_MEMORY ? MMSYSERR_NOMEM : MMSYSERR_ERROR;
    return nullptr;
}

}  // namespace

std::unique_ptr<output_device> open_synth_device(MMRESULT *result)
{
    quiet_audio_libraries();
    // A file that is not a SoundFont would otherwise be handed to libinstpatch as a possible DLS
    // file, which complains on the console.
    const char *soundfont = find_gm_soundfont();
    if (!soundfont || !fluid_is_soundfont(soundfont))
        return fail(result, SYNTH_NO_SOUNDFONT);

    std::unique_ptr<synth_device> device(new (std::nothrow) synth_device);
    if (!device)
        return fail(result, SYNTH_NO_MEMORY);
    device->settings.reset(new_fluid_settings());
    if (!device->settings)
        return fail(result, SYNTH_NO_MEMORY);
    fluid_settings_setnum(device->settings.get(), "synth.sample-rate", sample_rate);
    device->synth.reset(new_fluid_synth(device->settings.get()));
    if (!device->synth)
        return fail(result, SYNTH_NO_MEMORY);

    // The speakers are tried before the soundfont is loaded, so that a machine without sound
    // gives its answer in milliseconds rather than after reading megabytes.
    const char *wav_path = synth_wav_path();
    if (!wav_path) {
        device->speakers = {start_speakers(device->settings.get(), device->synth.get()),
                            speakers_closer{device->synth.get()}};
        if (!device->speakers)
            return fail(result, SYNTH_NO_SOUND_OUTPUT);
    }
    if (fluid_synth_sfload(device->synth.get(), soundfont, 1) == FLUID_FAILED)
        return fail(result, SYNTH_NO_SOUNDFONT);
    if (wav_path && synth_wav_at_once()) {
        device->render_at_once.reset(fast_render_start(device->synth.get(), sample_rate, wav_path));
        if (!device->render_at_once)
            return fail(result, SYNTH_FILE_NOT_CREATED);
    } else if (wav_path) {
        device->render.reset(wav_render_start(device->synth.get(), sample_rate, wav_path));
        if (!device->render)
            return fail(result, SYNTH_FILE_NOT_CREATED);
    }
    synth_note_open_failure(SYNTH_OPENED);
    *result = MMSYSERR_NOERROR;
    return device;
}
