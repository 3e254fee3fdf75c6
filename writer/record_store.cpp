#include "record_store.h"

#include <new>

namespace {
constexpr size_t records_per_chunk = 1024;
constexpr size_t extras_per_chunk = 1024;
}

struct record_chunk {
    record_chunk *previous;
    size_t used;
    smf_event records[records_per_chunk];
};

struct extra_chunk {
    extra_chunk *previous;
    size_t used;
    uint8_t bytes[extras_per_chunk][3];
};

template <typename Chunk>
static Chunk *chunk_with_room(Chunk *&newest, size_t capacity)
{
    if (newest && newest->used < capacity)
        return newest;
    Chunk *chunk = new (std::nothrow) Chunk;
    if (!chunk)
        return nullptr;
    chunk->previous = newest;
    chunk->used = 0;
    newest = chunk;
    return chunk;
}

smf_event *store_new_record(record_store *store)
{
    record_chunk *chunk = chunk_with_room(store->records, records_per_chunk);
    if (!chunk)
        return nullptr;
    smf_event *record = &chunk->records[chunk->used++];
    *record = smf_event{};
    return record;
}

uint8_t *store_new_extra(record_store *store)
{
    extra_chunk *chunk = chunk_with_room(store->extras, extras_per_chunk);
    if (!chunk)
        return nullptr;
    uint8_t *bytes = chunk->bytes[chunk->used++];
    bytes[0] = bytes[1] = bytes[2] = 0;
    return bytes;
}

void store_give_back(record_store *store, bool has_extra)
{
    if (store->records && store->records->used > 0)
        --store->records->used;
    if (has_extra && store->extras && store->extras->used > 0)
        --store->extras->used;
}

template <typename Chunk>
static void release_chunks(Chunk *&newest)
{
    while (newest) {
        Chunk *previous = newest->previous;
        delete newest;
        newest = previous;
    }
}

void store_release(record_store *store)
{
    release_chunks(store->records);
    release_chunks(store->extras);
}
