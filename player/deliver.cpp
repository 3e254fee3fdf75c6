// Delivery of one event: meta events are followed, channel and system exclusive messages go to
// the device as bytes (a system exclusive message is finished by the device before we go on).
#include <cstdio>
#include <cstring>
#include <new>

#include "event_bytes.h"
#include "session.h"
#include "smf_player.h"

namespace smf {

namespace {

delivery_outcome follow_meta(session *state, const smf_event *event)
{
    if (event->data1 == 0x2F)
        return DELIVERY_END_OF_TRACK;
    if (state->text && event->data1 >= 0x01 && event->data1 <= 0x0F) {
        const uint8_t *bytes;
        uint32_t count;
        if (meta_text(event, &bytes, &count))
            state->text(state->text_context, event->data1, reinterpret_cast<const char *>(bytes), count);
    }
    return DELIVERY_NEXT;
}

// What the device sounds after a channel message: notes on, and each channel's damper pedal.
void note_sent(session *state, uint32_t message)
{
    uint8_t kind = message & 0xF0;
    uint8_t channel = message & 0x0F;
    uint8_t data1 = (message >> 8) & 0x7F;
    uint8_t data2 = (message >> 16) & 0x7F;
    if (kind == 0x90 || kind == 0x80)
        state->sounding[channel][data1] = kind == 0x90 && data2 > 0;
    else if (kind == 0xB0 && data1 == 64) {
        state->sustain[channel] = data2;
        state->lifted[channel] = false;
    }
}

// An event the player cannot send: a status from 0xF1 to 0xFE, or a system exclusive record
// whose length cannot be read.
delivery_outcome unsupported_event(session *state)
{
    say(state, SMF_REPORT_ERROR, "未対応のSysExイベントに遭遇しました\n");
    state->ending = SMF_PLAY_SYSEX_ERROR;
    return DELIVERY_ABORT;
}

delivery_outcome send_sysex(session *state, const smf_event *event)
{
    sysex_body body;
    if (!sysex_body_of(event, &body))
        return unsupported_event(state);
    // F0 is sent with its body (which normally ends with F7); an F7 escape sends its body as it is.
    bool framed = event->status == 0xF0;
    uint32_t length = framed ? body.count + 1 : body.count;
    if (length == 0)
        return DELIVERY_NEXT;  // an empty F7 message has nothing to send

    uint8_t *buffer = new (std::nothrow) uint8_t[length];
    int result = DEVICE_NOT_PREPARED;
    if (buffer) {
        uint8_t *out = buffer;
        if (framed) *out++ = 0xF0;
        for (uint32_t i = 0; i < body.count; ++i)
            *out++ = record_byte(event, body.first + i);
        result = state->out->send(buffer, length, state->due_ms, MESSAGE_LONG);
        delete[] buffer;
    }
    if (result == smf::DEVICE_OK)
        return DELIVERY_NEXT;
    if (result == smf::DEVICE_NOT_PREPARED) {
        say(state, SMF_REPORT_ERROR, "\n排他バッファを取得できませんでした。\nSysExイベントを実行できません。\n");
        state->ending = SMF_PLAY_SYSEX_ERROR;
    } else if (stop_requested(state)) {
        state->ending = SMF_PLAY_STOPPED;  // the device gave the message up for the stop
    } else {
        say(state, SMF_REPORT_ERROR, "SysEx命令実行中にエラーが発生しました。\n");
        state->ending = SMF_PLAY_SYSEX_ERROR;
    }
    return DELIVERY_ABORT;
}

}  // namespace

bool send_channel(session *state, const uint8_t *bytes, uint32_t length, uint32_t due_ms)
{
    uint8_t volume[3];
    if (length == 3 && (bytes[0] & 0xF0) == 0xB0 && bytes[1] == 7 && state->practice.volume != 100) {
        volume[0] = bytes[0];
        volume[1] = 7;
        volume[2] = scaled_volume(state, bytes[2]);
        bytes = volume;
    }
    int sent = state->out->send(bytes, length, due_ms, MESSAGE_SHORT);
    if (bytes[0] >= 0x80) {
        note_sent(state, packed_short(bytes, length));
        receiver_follow(&state->sent, bytes, length);
    }
    // Other results are passed over, but a device that is gone will take nothing more: playing
    // on in silence would only hide that.
    if (sent == smf::DEVICE_GONE) {
        if (state->ending == SMF_PLAY_END_OF_TRACK) {
            say(state, SMF_REPORT_ERROR, "\nMIDI出力デバイスが失われました。\n");
            state->ending = SMF_PLAY_DEVICE_LOST;
        }
        return false;
    }
    return true;
}

delivery_outcome deliver_event(session *state, const smf_event *event)
{
    uint8_t status = event->status;
    if (status == 0xFF)
        return follow_meta(state, event);
    if (status < 0xF0) {
        uint8_t bytes[3] = {status, event->data1, event->data2};
        if (!practice_filter(state, bytes, 3))
            return DELIVERY_NEXT;
        return send_channel(state, bytes, 3, state->due_ms) ? DELIVERY_NEXT : DELIVERY_ABORT;
    }
    if (status == 0xF0 || status == 0xF7)
        return send_sysex(state, event);
    return unsupported_event(state);
}

void silence(session *state, bool keep_pedals)
{
    uint32_t now = state->timing->now_ms();
    for (uint8_t channel = 0; channel < 16; ++channel)
        for (uint8_t key = 0; key < 128; ++key)
            if (state->sounding[channel][key]) {
                const uint8_t off[3] = {static_cast<uint8_t>(0x80 | channel), key, 0};
                send_channel(state, off, 3, now);
            }
    for (uint8_t channel = 0; channel < 16; ++channel) {
        uint8_t held = state->sustain[channel];
        if (held >= 64 && !state->lifted[channel]) {
            const uint8_t up[3] = {static_cast<uint8_t>(0xB0 | channel), 64, 0};
            send_channel(state, up, 3, now);
        }
        state->lifted[channel] = keep_pedals && held >= 64;
        state->sustain[channel] = keep_pedals ? held : 0;
    }
}

void restore_pedals(session *state)
{
    uint32_t now = state->timing->now_ms();
    for (uint8_t channel = 0; channel < 16; ++channel)
        if (state->lifted[channel]) {
            const uint8_t down[3] = {static_cast<uint8_t>(0xB0 | channel), 64, state->sustain[channel]};
            send_channel(state, down, 3, now);
        }
}

}  // namespace smf
