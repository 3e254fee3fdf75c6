/*
 * Hands out event records and three-byte extras from chunks of 1024 slots, each chunk linked to
 * the one before it so the newest is at the front. Longer extras are separate blocks on a list of
 * their own. A slot is only ever taken as the next one in the newest chunk, which lets
 * store_give_back undo the latest allocation by lowering that chunk's count. store_release frees
 * all three lists.
 */
#include "record_store.h"

#include <cstddef>
#include <cstring>
#include <new>

namespace smf {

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

struct long_bytes {
    long_bytes *previous;
    uint8_t bytes[1];  // allocated with room for the whole extra
};

template <typename Chunk>
static Chunk *chunk_with_room(Chunk *&newest, size_t capacity)
{
    // Full chunks are never revisited: the 1025th record finds used equal to capacity, so a fresh
    // chunk goes in front and its previous keeps the full one for release.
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

uint8_t *store_new_long_extra(record_store *store, size_t count)
{
    size_t size = offsetof(long_bytes, bytes) + count;
    // Refuses an empty extra, and a count so large that adding the header wraps size below count.
    if (count == 0 || size < count)
        return nullptr;
    void *memory = ::operator new(size, std::nothrow);
    if (!memory)
        return nullptr;
    long_bytes *block = static_cast<long_bytes *>(memory);
    block->previous = store->longs;
    std::memset(block->bytes, 0, count);
    store->longs = block;
    return block->bytes;
}

void store_give_back_long(record_store *store)
{
    long_bytes *block = store->longs;
    if (!block)
        return;
    store->longs = block->previous;
    ::operator delete(block);
}

void store_give_back(record_store *store, bool has_extra)
{
    // Lowering used undoes the latest record because it always came from the newest chunk; an
    // empty store or chunk is left alone.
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
    while (store->longs)
        store_give_back_long(store);
}

}  // namespace smf
