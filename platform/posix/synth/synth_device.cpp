// Device 0: a FluidSynth synthesizer playing a General MIDI soundfont, heard on the speakers or
// rendered into a WAV file (platform/synth_output.h). Opening fails, with everything already
// made undone, when there is no soundfont, no sound output or the file cannot be created.
#include <memory>
#include <mutex>
#include <new>

#include <fluidsynth.h>

#include "../output_device.h"
#include "quiet_libraries.h"
#include "soundfont.h"
#include "speakers.h"
#include "synth_messages.h"
#include "synth_setup.h"
#include "wav_render.h"

namespace {

constexpr uint32_t sample_rate = 44100;

struct render_stopper {
    void operator()(wav_render *render) const { wav_render_stop(render); }
};

// Members are destroyed in reverse order: the output that drives the synthesizer stops first,
// the settings it was made with go last.
struct synth_device final : output_device {
    std::unique_ptr<fluid_settings_t, decltype(&delete_fluid_settings)> settings{nullptr, delete_fluid_settings};
    std::unique_ptr<fluid_synth_t, decltype(&delete_fluid_synth)> synth{nullptr, delete_fluid_synth};
    std::unique_ptr<fluid_audio_driver_t, decltype(&delete_fluid_audio_driver)> speakers{nullptr, delete_fluid_audio_driver};
    std::unique_ptr<wav_render, render_stopper> render;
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
        return apply_synth_message(synth.get(), message, message_length);
    }
};

std::unique_ptr<output_device> fail(MMRESULT *result, MMRESULT why)
{
    *result = why;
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
        return fail(result, MMSYSERR_ERROR);

    std::unique_ptr<synth_device> device(new (std::nothrow) synth_device);
    if (!device)
        return fail(result, MMSYSERR_NOMEM);
    device->settings.reset(new_fluid_settings());
    if (!device->settings)
        return fail(result, MMSYSERR_NOMEM);
    fluid_settings_setnum(device->settings.get(), "synth.sample-rate", sample_rate);
    device->synth.reset(new_fluid_synth(device->settings.get()));
    if (!device->synth)
        return fail(result, MMSYSERR_NOMEM);

    // The speakers are tried before the soundfont is loaded, so that a machine without sound
    // gives its answer in milliseconds rather than after reading megabytes.
    const char *wav_path = synth_wav_path();
    if (!wav_path) {
        device->speakers.reset(start_speakers(device->settings.get(), device->synth.get()));
        if (!device->speakers)
            return fail(result, MMSYSERR_ERROR);
    }
    if (fluid_synth_sfload(device->synth.get(), soundfont, 1) == FLUID_FAILED)
        return fail(result, MMSYSERR_ERROR);
    if (wav_path) {
        device->render.reset(wav_render_start(device->synth.get(), sample_rate, wav_path));
        if (!device->render)
            return fail(result, MMSYSERR_ERROR);
    }
    *result = MMSYSERR_NOERROR;
    return device;
}
