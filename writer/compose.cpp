// Composing on an open writer: channel messages with their argument checks, time, notes, tempo
// and time base. Everything goes through smf_put_event.
#include "smf_writer.h"

#include <cstdint>
#include <limits>

#include "encoding.h"
#include "midi_bytes.h"


namespace {
constexpr int64_t file_division = smf::list_division;
constexpr int64_t max_file_tempo = 0xFFFFFF;  // the set-tempo event holds 24 bits

int check_message(int length, uint8_t type, uint8_t channel, uint8_t data1)
{
    // A kind written with the wrong number of bytes would leave the file unreadable, so each
    // operation takes only the kinds of its length; system messages and data bytes are no kinds.
    if ((type & 0x0F) != 0 || smf::channel_message_length(type) != static_cast<uint32_t>(length)) return SMF_MSG_BAD_TYPE;
    if (channel > 15) return SMF_MSG_BAD_CHANNEL;
    if (data1 > 127) return SMF_MSG_BAD_DATA1;
    return SMF_MSG_OK;
}

int put_tempo_wide(smf_writer *writer, int64_t value)
{
    if (value <= 0 || value > max_file_tempo)
        return SMF_TEMPO_OUT_OF_RANGE;
    return smf_put_tempo(writer, static_cast<int32_t>(value));
}
}  // namespace

int smf_message3(smf_writer *writer, uint8_t type, uint8_t channel, uint8_t data1, uint8_t data2)
{
    int refused = check_message(3, type, channel, data1);
    if (refused) return refused;
    if (data2 > 127) return SMF_MSG_BAD_DATA2;
    const uint8_t bytes[3] = {static_cast<uint8_t>(type | channel), data1, data2};
    return smf_put_event(writer, bytes, 3) ? SMF_MSG_WRITE_FAILED : SMF_MSG_OK;
}

int smf_message2(smf_writer *writer, uint8_t type, uint8_t channel, uint8_t data1)
{
    int refused = check_message(2, type, channel, data1);
    if (refused) return refused;
    const uint8_t bytes[2] = {static_cast<uint8_t>(type | channel), data1};
    return smf_put_event(writer, bytes, 2) ? SMF_MSG_WRITE_FAILED : SMF_MSG_OK;
}

void smf_advance(smf_writer *writer, int32_t ticks)
{
    int64_t sum = static_cast<int64_t>(writer->pending_delta) + ticks;
    if (sum > std::numeric_limits<int32_t>::max()) sum = std::numeric_limits<int32_t>::max();
    if (sum < std::numeric_limits<int32_t>::min()) sum = std::numeric_limits<int32_t>::min();
    writer->pending_delta = static_cast<int32_t>(sum);
}

void smf_note(smf_writer *writer, uint8_t key, int32_t ticks)
{
    smf_message3(writer, 0x90, 0, key, 127);
    smf_advance(writer, ticks);
    smf_message3(writer, 0x80, 0, key, 127);
}

int smf_put_tempo(smf_writer *writer, int32_t value)
{
    if (value <= 0 || value > max_file_tempo)
        return SMF_TEMPO_OUT_OF_RANGE;
    // The value's four bytes go to offsets 2..5, least significant first, and are reversed to
    // most significant first; the fixed 03 byte then covers the most significant one.
    uint8_t event[6];
    for (int i = 0; i < 4; ++i)
        event[2 + i] = static_cast<uint8_t>(static_cast<uint32_t>(value) >> (8 * i));
    smf::reverse_bytes(event + 2, 4);
    event[0] = 0xFF;
    event[1] = 0x51;
    event[2] = 0x03;
    return smf_put_event(writer, event, 6) ? SMF_TEMPO_WRITE_FAILED : SMF_TEMPO_OK;
}

int smf_set_tempo(smf_writer *writer, int32_t tempo)
{
    writer->tempo = tempo;
    if (writer->time_base <= 0)
        return SMF_TEMPO_BAD_TIME_BASE;
    // Divide first, in 32 bits, then scale: callers and stored songs rely on 500000 -> 499680.
    int32_t per_tick = tempo / writer->time_base;
    return put_tempo_wide(writer, static_cast<int64_t>(per_tick) * file_division);
}

int smf_set_time_base(smf_writer *writer, int32_t ticks)
{
    if (ticks <= 0)
        return SMF_TEMPO_BAD_TIME_BASE;
    writer->time_base = ticks;
    // Multiply first, wide, then divide: 500000 at 48 ticks gives exactly 5000000.
    return put_tempo_wide(writer, static_cast<int64_t>(writer->tempo) * file_division / ticks);
}
