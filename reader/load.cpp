// The loader's entry points: the file's bytes read into memory, then made into a list.
#include "smf_reader.h"

#include "translation.h"

#include <cerrno>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <new>
#include <vector>

#include "chunks.h"
#include "file_read.h"
#include "list_builder.h"
#include "load_context.h"
#include "merge.h"

#ifndef _WIN32
#include <fcntl.h>
#include <unistd.h>
#endif

using namespace smf;

namespace {

const char *shown_name(const char *name)
{
    return name ? name : translated("(名前のないデータ)");
}

// A plain file's size; unknown_size for a pipe, a device or whatever cannot say.
uint64_t plain_file_size(const char *path)
{
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error))
        return unknown_size;
    uintmax_t size = std::filesystem::file_size(path, error);
    return error ? unknown_size : static_cast<uint64_t>(size);
}

bool read_file(const load_context &context, const char *path, std::vector<uint8_t> *bytes)
{
    uint64_t size = plain_file_size(path);
    errno = 0;
#ifdef _WIN32
    FILE *file = std::fopen(path, "rb");
#else
    // A FIFO's opening waits for a writer, a device's for whatever it waits for: opened without
    // waiting, its reading then waits a bounded time for each piece.
    FILE *file = nullptr;
    if (size == unknown_size) {
        int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd >= 0 && !(file = fdopen(fd, "rb")))
            close(fd);
    } else {
        file = std::fopen(path, "rb");
    }
#endif
    if (!file)
        return refuse_with_reason(context, translated("ファイルを開けません"), errno);
    bool read = read_song_file(context, file, size, largest_song_file, bytes);
    std::fclose(file);
    return read;
}

// The warning for a song loaded although its last track's length runs past the file's end.
void warn_of_cut_track(const load_context &context, const song_layout &layout)
{
    for (const track_span &span : layout.tracks) {
        if (span.missing == 0)
            continue;
        char text[200];
        std::snprintf(text, sizeof text,
                      translated("トラックの長さがファイルの終わりを %lu バイト越えています（ファイルにあるイベントまでを読み込みました）"),
                      static_cast<unsigned long>(span.missing));
        warn(context, span.begin - 4, text);
    }
}

}  // namespace

smf_writer *smf_song_load_bytes(const uint8_t *data, size_t size, const char *name, char *message,
                                size_t message_size)
{
    if (message && message_size > 0)
        message[0] = '\0';
    static const uint8_t nothing[1] = {0};
    load_context context{data ? data : nothing, data ? size : 0, shown_name(name), message, message_size};
    smf_writer *list = nullptr;
    try {
        song_layout layout;
        if (!read_layout(context, &layout))
            return nullptr;
        list = list_new();
        if (!list) {
            refuse_whole(context, translated("メモリが足りません"));
            return nullptr;
        }
        if (merge_tracks(context, layout, list)) {
            warn_of_cut_track(context, layout);
            return list;
        }
    } catch (const std::exception &) {  // bad_alloc, or a length_error from a file too large
        refuse_whole(context, translated("メモリが足りません"));
    }
    smf_close(list);
    return nullptr;
}

smf_writer *smf_song_load(const char *path, char *message, size_t message_size)
{
    if (message && message_size > 0)
        message[0] = '\0';
    load_context context{nullptr, 0, shown_name(path), message, message_size};
    if (!path) {
        refuse_whole(context, translated("ファイルが指定されていません"));
        return nullptr;
    }
    try {
        std::vector<uint8_t> bytes;
        if (!read_file(context, path, &bytes))
            return nullptr;
        return smf_song_load_bytes(bytes.data(), bytes.size(), path, message, message_size);
    } catch (const std::exception &) {  // bad_alloc, or a length_error from a file too large
        refuse_whole(context, translated("メモリが足りません"));
        return nullptr;
    }
}
