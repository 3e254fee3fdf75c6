// The loader's entry points: a file read whole into memory, then its bytes made into a list.
#include "smf_reader.h"

#include <cstdio>
#include <exception>
#include <new>
#include <vector>

#include "chunks.h"
#include "list_builder.h"
#include "load_context.h"
#include "merge.h"

namespace {

const char *shown_name(const char *name)
{
    return name ? name : "(名前のないデータ)";
}

// The whole file; false when it could not be opened or read, with the refusal written.
bool read_whole_file(const load_context &context, const char *path, std::vector<uint8_t> *bytes)
{
    FILE *file = std::fopen(path, "rb");
    if (!file)
        return refuse_whole(context, "ファイルを開けません");
    // The size, when the stream can tell it, saves growing the buffer; the reads below decide.
    // A directory opened as a file tells a size of nonsense: only a plausible one is used.
    if (std::fseek(file, 0, SEEK_END) == 0) {
        long size = std::ftell(file);
        if (size > 0 && size < (1L << 30))
            bytes->reserve(static_cast<size_t>(size) + 1);
        std::fseek(file, 0, SEEK_SET);
    }
    size_t used = 0;
    for (;;) {
        size_t room = bytes->capacity() > used + 1 ? bytes->capacity() - used : 1 << 16;
        bytes->resize(used + room);
        size_t got = std::fread(bytes->data() + used, 1, room, file);
        used += got;
        if (got < room)
            break;
    }
    bytes->resize(used);
    bool failed = std::ferror(file) != 0;
    std::fclose(file);
    if (failed)
        return refuse_whole(context, "ファイルを読み込めません");
    return true;
}

}  // namespace

smf_writer *smf_load_bytes(const uint8_t *data, size_t size, const char *name, char *message,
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
            refuse_whole(context, "メモリが足りません");
            return nullptr;
        }
        if (merge_tracks(context, layout, list))
            return list;
    } catch (const std::exception &) {  // bad_alloc, or a length_error from a file too large
        refuse_whole(context, "メモリが足りません");
    }
    smf_close(list);
    return nullptr;
}

smf_writer *smf_load(const char *path, char *message, size_t message_size)
{
    if (message && message_size > 0)
        message[0] = '\0';
    load_context context{nullptr, 0, shown_name(path), message, message_size};
    if (!path) {
        refuse_whole(context, "ファイルが指定されていません");
        return nullptr;
    }
    try {
        std::vector<uint8_t> bytes;
        if (!read_whole_file(context, path, &bytes))
            return nullptr;
        return smf_load_bytes(bytes.data(), bytes.size(), path, message, message_size);
    } catch (const std::exception &) {  // bad_alloc, or a length_error from a file too large
        refuse_whole(context, "メモリが足りません");
        return nullptr;
    }
}
