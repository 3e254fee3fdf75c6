// Composing a system exclusive message of any length: the message as a device receives it
// becomes the file event F0 <length> <bytes after F0>, recorded whole for the player.
#include "smf_writer.h"

#include <cstring>
#include <memory>
#include <new>

#include "encoding.h"
#include "list_builder.h"

using namespace smf;

namespace {

int check_message(const smf_writer *writer, const uint8_t *message, int32_t length)
{
    if (!writer || !writer->file || !message)
        return SMF_SYSEX_NULL;
    // The length written is that of the bytes after F0, a variable-length quantity of at most
    // four bytes like every other in the file.
    if (length < 2 || length - 1 > SMF_MAX_DELTA)
        return SMF_SYSEX_BAD_LENGTH;
    if (message[0] != 0xF0)
        return SMF_SYSEX_NO_START;
    if (message[length - 1] != 0xF7)
        return SMF_SYSEX_NO_END;
    // A status byte inside would end the message early on a device, and an F7 would end it
    // early for anyone splitting a stream of messages.
    for (int32_t i = 1; i < length - 1; ++i)
        if (message[i] & 0x80)
            return SMF_SYSEX_BAD_DATA;
    if (writer->pending_delta < 0 || writer->pending_delta > SMF_MAX_DELTA)
        return SMF_SYSEX_BAD_DELTA;
    return SMF_SYSEX_OK;
}

}  // namespace

int smf_sysex(smf_writer *writer, const uint8_t *message, int32_t length)
{
    int refused = check_message(writer, message, length);
    if (refused)
        return refused;

    uint8_t declared[4];
    int declared_size = smf::vlq_encode(declared, length - 1);
    size_t body = static_cast<size_t>(length) - 1;
    size_t size = 1 + static_cast<size_t>(declared_size) + body;
    std::unique_ptr<uint8_t[]> event(new (std::nothrow) uint8_t[size]);
    if (!event)
        return SMF_SYSEX_NO_MEMORY;
    event[0] = 0xF0;
    std::memcpy(&event[1], declared, static_cast<size_t>(declared_size));
    std::memcpy(&event[1 + declared_size], message + 1, body);

    switch (write_and_record(writer, event.get(), static_cast<uint32_t>(size))) {
    case SMF_PUT_OK: return SMF_SYSEX_OK;
    case SMF_PUT_NO_MEMORY: return SMF_SYSEX_NO_MEMORY;
    default: return SMF_SYSEX_WRITE_FAILED;
    }
}
