// The one path from an input's callback (a real-time thread) to the recorder's own thread: a
// lock-free ring of bytes with one writer and one reader, allocated once before the input starts.
// Each packet goes in whole with its stamp or not at all; a packet that does not fit is counted,
// and the next one that does carries the count, so the reader knows where bytes went missing.
#ifndef RECORDER_PACKET_QUEUE_H
#define RECORDER_PACKET_QUEUE_H

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace smf {

struct packet_head {
    uint64_t stamp_us;
    uint32_t length;
    uint32_t lost_before;  // packets dropped (no room) just before this one
};

class packet_queue {
public:
    // capacity is rounded up to a power of two. False when memory ran out.
    bool allocate(size_t capacity);

    // The writer's side: never allocates, never waits. False (and counted) when it has no room.
    bool push(const uint8_t *bytes, uint32_t length, uint64_t stamp_us);

    // The reader's side: the next packet into *head and *bytes (resized), or false when empty.
    bool pop(packet_head *head, std::vector<uint8_t> *bytes);

    // Packets dropped for want of room, from the start.
    uint64_t dropped() const { return dropped_total.load(std::memory_order_relaxed); }

private:
    void copy_in(size_t at, const void *from, size_t count);
    void copy_out(size_t at, void *to, size_t count) const;

    std::unique_ptr<uint8_t[]> ring;
    size_t mask = 0;
    std::atomic<size_t> written{0};  // bytes ever written (the writer's), wrapping with size_t
    std::atomic<size_t> read{0};     // bytes ever read (the reader's)
    uint32_t lost_pending = 0;       // the writer's: dropped since its last packet went in
    std::atomic<uint64_t> dropped_total{0};
};

}  // namespace smf

#endif
