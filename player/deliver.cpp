// Delivery of one event: meta events are followed, channel messages go out as short messages,
// system exclusive messages as long messages that the device must finish before we go on.
#include <cstdio>
#include <cstring>
#include <new>

#include "playback.h"
#include "smf_player.h"

namespace smf {

namespace {

// Before the start position only these kinds are sent, so that the part played next finds
// the controllers, programs and pitch bends the song set up before it.
bool chased_kind(uint8_t status)
{
    uint8_t kind = status & 0xF0;
    return kind == 0xB0 || kind == 0xC0 || kind == 0xE0;
}

delivery_outcome follow_meta(playback *state, const smf_event *event)
{
    if (event->data1 == 0x2F)
        return DELIVERY_END_OF_TRACK;
    if (state->text && event->data1 >= 0x01 && event->data1 <= 0x0F && state->start <= state->position) {
        const uint8_t *bytes;
        uint32_t count;
        if (meta_text(event, &bytes, &count))
            state->text(state->text_context, event->data1, reinterpret_cast<const char *>(bytes), count);
    }
    // A set-tempo record always carries three bytes in extra; one without extra is malformed and
    // leaves the tempo as it is.
    if (event->data1 == 0x51 && event->extra)
        state->tempo = event->extra[0] * 65536 + event->extra[1] * 256 + event->extra[2];
    return DELIVERY_NEXT;
}

bool past(uint32_t now, uint32_t deadline)
{
    return static_cast<int32_t>(now - deadline) >= 0;
}

// Unprepares the message, retrying while the device still holds it, up to the deadline.
int unprepare(playback *state, uint32_t deadline)
{
    for (;;) {
        int result = state->device->unprepare_long(&state->sysex);
        if (result != smf::DEVICE_STILL_PLAYING || past(state->clock->now_ms(), deadline))
            return result;
    }
}

delivery_outcome sysex_failed(playback *state, uint32_t deadline, bool report = true)
{
    if (unprepare(state, deadline) == smf::DEVICE_OK) {
        delete[] state->sysex_buffer;
        state->sysex_buffer = nullptr;
    }  // otherwise the device may still hold the buffer: it is freed after the device closes
    if (report) {
        say(state, SMF_REPORT_ERROR, "SysEx命令実行中にエラーが発生しました。\n");
        state->ending = SMF_PLAY_SYSEX_ERROR;
    } else {
        state->ending = SMF_PLAY_STOPPED;
    }
    return DELIVERY_ABORT;
}

// Byte i of a record: status, data1, data2, then extra (which holds three bytes in a record of
// up to six, length - 3 in a longer one).
uint8_t record_byte(const smf_event *event, uint32_t i)
{
    switch (i) {
    case 0: return event->status;
    case 1: return event->data1;
    case 2: return event->data2;
    default: return event->extra[i - 3];
    }
}

// Where the message's body lies in a record: count bytes from byte first.
struct sysex_body {
    uint32_t first;
    uint32_t count;
};

// A record of up to six bytes (or one built by hand, of length 0) holds the declared length in
// data1 and at most four body bytes from data2 on; a longer declared length is cut to them.
sysex_body short_record_body(const smf_event *event)
{
    uint32_t held_count = event->extra ? 4 : 1;
    return {2, event->data1 < held_count ? event->data1 : held_count};
}

// A longer record holds the whole event as the file does: F0 or F7, a variable-length quantity
// of one to four bytes, the body. Nothing past length is read; a declared length beyond what
// the record holds is cut to what it holds. False when the quantity cannot be read.
bool long_record_body(const smf_event *event, sysex_body *body)
{
    if (!event->extra)
        return false;
    uint32_t declared = 0;
    uint32_t at = 1;
    for (;;) {
        if (at >= event->length || at > 4)
            return false;  // the quantity runs past the record, or past four bytes
        uint8_t byte = record_byte(event, at++);
        declared = (declared << 7) | (byte & 0x7F);
        if (!(byte & 0x80))
            break;
    }
    uint32_t held = event->length - at;
    *body = {at, declared < held ? declared : held};
    return true;
}

// What the device sounds after a channel message: notes on, and each channel's damper pedal.
void note_sent(playback *state, uint32_t message)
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
delivery_outcome unsupported_event(playback *state)
{
    say(state, SMF_REPORT_ERROR, "未対応のSysExイベントに遭遇しました\n");
    state->ending = SMF_PLAY_SYSEX_ERROR;
    return DELIVERY_ABORT;
}

delivery_outcome send_sysex(playback *state, const smf_event *event)
{
    sysex_body body;
    if (event->length <= 6)
        body = short_record_body(event);
    else if (!long_record_body(event, &body))
        return unsupported_event(state);
    // F0 is sent with its body (which normally ends with F7); an F7 escape sends its body as it is.
    bool framed = event->status == 0xF0;
    uint32_t length = framed ? body.count + 1 : body.count;
    if (length == 0)
        return DELIVERY_NEXT;  // an empty F7 message has nothing to send

    char *buffer = new (std::nothrow) char[length];
    if (buffer) {
        char *out = buffer;
        if (framed) *out++ = static_cast<char>(0xF0);
        for (uint32_t i = 0; i < body.count; ++i)
            *out++ = static_cast<char>(record_byte(event, body.first + i));
        state->sysex = smf::long_message{};
        state->sysex.data = reinterpret_cast<const uint8_t *>(buffer);
        state->sysex.length = length;
    }
    if (!buffer || state->device->prepare_long(&state->sysex) != smf::DEVICE_OK) {
        delete[] buffer;
        say(state, SMF_REPORT_ERROR, "\n排他バッファを取得できませんでした。\nSysExイベントを実行できません。\n");
        state->ending = SMF_PLAY_SYSEX_ERROR;
        return DELIVERY_ABORT;
    }
    state->sysex_buffer = buffer;

    // A generous bound: a second plus the message's time on a 31,250 baud cable (10 bits a byte).
    uint32_t deadline = state->clock->now_ms() + 1000 + static_cast<uint32_t>(uint64_t{length} * 10 * 1000 / 31250) + 1;
    if (state->device->send_long(&state->sysex, state->due_ms) != smf::DEVICE_OK)
        return sysex_failed(state, deadline);
    // The device finishes a long message from a thread of its own, at a cable's pace: the wait
    // sleeps a millisecond at a time, so that a playing thread at real-time priority does not
    // keep that thread from running.
    while (!state->device->long_finished(state->sysex)) {
        bool stopping = stop_requested(state);
        if (stopping || past(state->clock->now_ms(), deadline)) {
            state->device->reset();  // returns the message to us as done
            return sysex_failed(state, state->clock->now_ms() + 1000, !stopping);
        }
        state->clock->sleep_ms(1, state->stop);
    }
    if (unprepare(state, deadline + 1000) != smf::DEVICE_OK) {
        say(state, SMF_REPORT_ERROR, "SysEx命令実行中にエラーが発生しました。\n");
        state->ending = SMF_PLAY_SYSEX_ERROR;
        return DELIVERY_ABORT;
    }
    delete[] buffer;
    state->sysex_buffer = nullptr;
    return DELIVERY_NEXT;
}

}  // namespace

delivery_outcome deliver_event(playback *state, const smf_event *event)
{
    uint8_t status = event->status;
    if (status == 0xFF)
        return follow_meta(state, event);
    if (status < 0xF0) {
        if (chased_kind(status) || state->start <= state->position) {
            uint32_t message = status | (event->data1 << 8) | (event->data2 << 16);
            int sent = state->device->send_short(message, state->due_ms);
            if (status >= 0x80)
                note_sent(state, message);
            // Other results are passed over, but a device that is gone will take nothing more:
            // playing on in silence would only hide that.
            if (sent == smf::DEVICE_GONE) {
                say(state, SMF_REPORT_ERROR, "\nMIDI出力デバイスが失われました。\n");
                state->ending = SMF_PLAY_DEVICE_LOST;
                return DELIVERY_ABORT;
            }
        }
        return DELIVERY_NEXT;
    }
    if (status == 0xF0 || status == 0xF7)
        return send_sysex(state, event);
    return unsupported_event(state);
}

bool meta_text(const smf_event *event, const uint8_t **bytes, uint32_t *count)
{
    // FF, the type, the length as a variable-length quantity from byte 2, the text: a record of
    // up to six bytes holds at most three of it in extra, a longer one all of it.
    uint32_t held = event->length > 0 ? event->length : (event->extra ? 6 : 3);
    uint32_t declared = 0;
    uint32_t at = 2;
    for (;;) {
        if (at >= held || at > 5 || (at >= 3 && !event->extra))
            return false;
        uint8_t byte = record_byte(event, at++);
        declared = (declared << 7) | (byte & 0x7F);
        if (!(byte & 0x80))
            break;
    }
    uint32_t available = held - at;
    *count = declared < available ? declared : available;
    *bytes = event->extra ? event->extra + (at - 3) : nullptr;
    if (!*bytes)
        *count = 0;
    return true;
}

void silence(playback *state, bool keep_pedals)
{
    uint32_t now = state->clock->now_ms();
    for (uint32_t channel = 0; channel < 16; ++channel)
        for (uint32_t key = 0; key < 128; ++key)
            if (state->sounding[channel][key]) {
                state->device->send_short(0x80 | channel | key << 8, now);
                state->sounding[channel][key] = false;
            }
    for (uint32_t channel = 0; channel < 16; ++channel) {
        if (state->sustain[channel] >= 64 && !state->lifted[channel])
            state->device->send_short(0xB0 | channel | 64 << 8, now);
        state->lifted[channel] = keep_pedals && state->sustain[channel] >= 64;
        if (!keep_pedals)
            state->sustain[channel] = 0;
    }
}

void restore_pedals(playback *state)
{
    uint32_t now = state->clock->now_ms();
    for (uint32_t channel = 0; channel < 16; ++channel)
        if (state->lifted[channel]) {
            state->device->send_short(0xB0 | channel | 64 << 8 | uint32_t{state->sustain[channel]} << 16, now);
            state->lifted[channel] = false;
        }
}

}  // namespace smf
