/*
 * Wraps each device the registry opens, so that a test's hooks see resets and short messages
 * before the real device gets them, and learn that an open was tried. stamping_setup passes the
 * hooks as the opener's context. open_stamping reads them back, may ask for WAV output, and
 * returns the wrapper, whose every call ends on the real device.
 */
#include "stamping_device.h"

#include "clock.h"

namespace {

struct stamping_device final : smf::device {
    std::unique_ptr<smf::device> real;
    const stamping_hooks *hooks;

    int send(const uint8_t *bytes, uint32_t length, uint32_t due_ms, smf::message_kind kind) override
    {
        // Only short messages are reported, packed into one value; long ones pass straight
        // through.
        if (hooks->short_message && kind == smf::MESSAGE_SHORT)
            hooks->short_message(smf::packed_short(bytes, length), due_ms);
        return real->send(bytes, length, due_ms, kind);
    }
    int silence() override
    {
        if (hooks->reset)
            hooks->reset();
        return real->silence();
    }
    int release() override { return real->release(); }
    smf::clock *own_clock() override { return real->own_clock(); }
};

std::unique_ptr<smf::device> open_stamping(const smf::open_request &request, smf::open_failure *failure, void *context)
{
    const stamping_hooks *hooks = static_cast<const stamping_hooks *>(context);
    smf::open_request wanted = request;
    if (hooks->wav_path) {
        wanted.wav_path = hooks->wav_path;
        wanted.wav_real_time = hooks->wav_real_time;
    }
    std::unique_ptr<smf::device> real = smf::open_device(wanted, failure);
    // Called whether or not the open succeeded, so a test learns of the attempt even when it
    // failed.
    if (hooks->opened)
        hooks->opened();
    if (!real)
        return nullptr;
    std::unique_ptr<stamping_device> wrapped(new stamping_device);
    wrapped->real = std::move(real);
    wrapped->hooks = hooks;
    return wrapped;
}

}  // namespace

smf::player_setup stamping_setup(const stamping_hooks *hooks)
{
    // The hooks must outlive the player; the const_cast only fits the untyped context pointer, and
    // open_stamping reads the hooks as const again.
    return {&smf::system_clock(), open_stamping, const_cast<stamping_hooks *>(hooks)};
}
