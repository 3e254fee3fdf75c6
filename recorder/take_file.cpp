/*
 * Writes a take through the writer. write_take_track creates the writer on the partial name and
 * puts a tempo when tempo_us is positive. For each kept message it advances by the tick difference
 * and puts the message through the writer's operation for its kind, then pads the track to the
 * stop's tick and closes. The file is renamed by give_name. write_take supplies ticks_at at the
 * take's own tempo, and write_merged supplies a song's tick function. On any failure the first
 * errno is reported and the partial file is removed.
 */
#include "take_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "smf_recorder.h"
#include "smf_writer.h"

namespace smf {

namespace {

// One message through the writer's own operation for its kind.
bool put_message(smf_writer *writer, const uint8_t *bytes, uint32_t length)
{
    const uint8_t status = bytes[0];
    if (status < 0xF0 && length == 3)
        return smf_message3(writer, status & 0xF0, status & 0x0F, bytes[1], bytes[2]) == SMF_MSG_OK;
    if (status < 0xF0 && length == 2)
        return smf_message2(writer, status & 0xF0, status & 0x0F, bytes[1]) == SMF_MSG_OK;
    if (status == 0xF0)
        return smf_sysex(writer, bytes, static_cast<int32_t>(length)) == SMF_SYSEX_OK;
    // System common and kept real-time bytes: an escape, the bytes as they came.
    uint8_t escape[6] = {0xF7, static_cast<uint8_t>(length)};
    std::memcpy(escape + 2, bytes, length);
    return smf_put_event(writer, escape, static_cast<int>(length + 2)) == SMF_PUT_OK;
}

std::string system_words(const std::string &path, int error)
{
    return path + ": " + std::strerror(error);
}

}  // namespace

uint64_t ticks_at(uint64_t us, int32_t tempo_us)
{
    // Rounded to the nearest tick: 1,000,000 us at 500,000 us a quarter gives (480,000,000 +
    // 250,000) / 500,000 = 960.
    return (us * 480 + static_cast<uint64_t>(tempo_us) / 2) / static_cast<uint64_t>(tempo_us);
}

std::string partial_name(const std::string &path)
{
    return path + ".part";
}

int give_name(const std::string &partial, const std::string &path, std::string *detail)
{
    if (std::rename(partial.c_str(), path.c_str()) == 0)
        return SMF_RECORDER_OK;
    *detail = system_words(path, errno);
    // A failed rename leaves nothing behind under either name.
    std::remove(partial.c_str());
    return SMF_RECORDER_WRITE_FAILED;
}

int write_take(const take &kept, const take_timing &timing, const std::string &path, std::string *detail)
{
    const int32_t tempo = timing.tempo_us;
    return write_take_track(kept, timing, [tempo](uint64_t us) { return ticks_at(us, tempo); }, path, detail);
}

int write_take_track(const take &kept, const take_timing &timing, const std::function<uint64_t(uint64_t)> &tick_of,
                     const std::string &path, std::string *detail)
{
    const std::string partial = partial_name(path);
    // errno is cleared so that a creation failure that sets no errno is reported as ENOMEM.
    errno = 0;
    int reason = 0;
    smf_writer *writer = smf_create(partial.c_str(), &reason);
    if (!writer) {
        *detail = system_words(partial, errno ? errno : ENOMEM);
        return SMF_RECORDER_WRITE_FAILED;
    }
    // Stamps before the origin become 0, so what came before mark_start is placed at tick 0.
    auto since_origin = [&](uint64_t stamp) { return stamp > timing.origin_us ? stamp - timing.origin_us : 0; };
    // A tempo of 0 or below writes no tempo event; this is the merge path.
    bool whole = timing.tempo_us <= 0 || smf_put_tempo(writer, timing.tempo_us) == SMF_TEMPO_OK;
    int first_error = whole ? 0 : errno;
    uint64_t tick = 0;
    for (size_t i = 0; whole && i < kept.messages.size(); ++i) {
        const kept_message &m = kept.messages[i];
        const uint64_t at = tick_of(since_origin(m.stamp_us));
        // A gap longer than one delta can hold cannot be written, so the whole file fails with
        // EFBIG.
        if (at > tick + SMF_MAX_DELTA) {
            first_error = EFBIG;  // a gap of more than 77 hours at 120 a minute
            whole = false;
            break;
        }
        smf_advance(writer, static_cast<int32_t>(at - tick));
        tick = at;
        whole = put_message(writer, kept.bytes.data() + m.offset, m.length);
        if (!whole)
            first_error = errno;
    }
    // The track is padded to the stop only when the stop lies after the last message and within
    // one delta.
    const uint64_t end = tick_of(since_origin(timing.end_us));
    if (whole && end > tick && end - tick <= SMF_MAX_DELTA)
        smf_advance(writer, static_cast<int32_t>(end - tick));
    // errno is cleared so that an error from smf_close can be told apart, though an earlier
    // first_error is still preferred.
    errno = 0;
    if (smf_close(writer) != 0 || !whole) {
        if (!first_error)
            first_error = errno ? errno : EIO;
        *detail = system_words(partial, first_error);
        std::remove(partial.c_str());
        return SMF_RECORDER_WRITE_FAILED;
    }
    return give_name(partial, path, detail);
}

}  // namespace smf
