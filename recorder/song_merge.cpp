/*
 * Joins a recorded take to the song it was played along with. The song file is read whole and
 * parsed by read_song_tracks for its division, its MTrk chunks and its tempo map. The writer then
 * writes the take alone to a side file, timed by song_tick_at, and that file is read back. A
 * format 1 file is built from a new header, the song's chunks copied byte for byte, and the take's
 * track with the side file's first 14 bytes dropped. It is written under the partial name and
 * renamed by give_name only once whole; a failure at any step removes what that step wrote.
 */
#include "song_merge.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>

#include "smf_recorder.h"
#include "song_tracks.h"

namespace smf {

namespace {

bool read_whole(const std::string &path, std::vector<uint8_t> *bytes)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    bytes->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    // End of file sets eof and fail but not bad, so only a real read error fails here.
    return !in.bad();
}

bool write_all(std::FILE *file, const uint8_t *bytes, size_t count)
{
    // A zero count counts as success without calling fwrite.
    return count == 0 || std::fwrite(bytes, 1, count, file) == count;
}

}  // namespace

int write_merged(const take &kept, const take_timing &timing, const std::string &song_path, const std::string &path,
                 std::string *detail)
{
    std::vector<uint8_t> song_bytes;
    song_tracks song;
    std::string problem;
    if (!read_whole(song_path, &song_bytes)) {
        *detail = song_path + ": " + std::strerror(errno ? errno : EIO);
        return SMF_RECORDER_BAD_SONG;
    }
    if (!read_song_tracks(song_bytes, &song, &problem)) {
        *detail = song_path + ": " + problem;
        return SMF_RECORDER_BAD_SONG;
    }
    // The take's track, written by the writer on the song's timing, beside the file.
    const std::string track_path = partial_name(path) + ".track";
    take_timing on_song = timing;
    // A tempo of 0 makes write_take_track write no tempo event, so the song's own tempo map alone
    // governs the merged file.
    on_song.tempo_us = 0;
    // Microseconds since the take's origin become song ticks through the song's division and tempo
    // map.
    int result = write_take_track(kept, on_song, [&song](uint64_t us) { return song_tick_at(song, us); }, track_path,
                                  detail);
    if (result != SMF_RECORDER_OK)
        return result;
    std::vector<uint8_t> track;
    // Anything no longer than the 14-byte header holds no track to copy.
    const bool read_back = read_whole(track_path, &track) && track.size() > 14;
    // The side file is removed whether or not it could be read back.
    std::remove(track_path.c_str());
    if (!read_back) {
        *detail = track_path + ": " + std::strerror(errno ? errno : EIO);
        return SMF_RECORDER_WRITE_FAILED;
    }

    const std::string partial = partial_name(path);
    std::FILE *file = std::fopen(partial.c_str(), "wb");
    if (!file) {
        *detail = partial + ": " + std::strerror(errno);
        return SMF_RECORDER_WRITE_FAILED;
    }
    // One track for each song chunk plus one for the take: a song with 3 chunks gives 4, stored as
    // bytes 00 04.
    const size_t tracks = song.chunks.size() + 1;
    const uint8_t header[14] = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 1,
                                static_cast<uint8_t>(tracks >> 8), static_cast<uint8_t>(tracks),
                                static_cast<uint8_t>(song.division >> 8), static_cast<uint8_t>(song.division)};
    // A count above 0xFFFF cannot fit the header's 16-bit field, so the whole write fails.
    bool whole = tracks <= 0xFFFF && write_all(file, header, sizeof header);
    for (const auto &chunk : song.chunks)
        whole = whole && write_all(file, song_bytes.data() + chunk.first, chunk.second);
    whole = whole && write_all(file, track.data() + 14, track.size() - 14);
    // errno is saved before fclose, which may change it.
    const int error = errno;
    if (std::fclose(file) != 0 || !whole) {
        *detail = partial + ": " + std::strerror(errno ? errno : error ? error : EIO);
        std::remove(partial.c_str());
        return SMF_RECORDER_WRITE_FAILED;
    }
    return give_name(partial, path, detail);
}

}  // namespace smf
