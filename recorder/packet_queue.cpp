#include "packet_queue.h"

#include <cstring>
#include <new>

namespace smf {

bool packet_queue::allocate(size_t capacity)
{
    size_t size = 64;
    while (size < capacity)
        size <<= 1;
    ring.reset(new (std::nothrow) uint8_t[size]);
    if (!ring)
        return false;
    mask = size - 1;
    written.store(0);
    read.store(0);
    return true;
}

void packet_queue::copy_in(size_t at, const void *from, size_t count)
{
    const size_t start = at & mask;
    const size_t first = count < mask + 1 - start ? count : mask + 1 - start;
    std::memcpy(ring.get() + start, from, first);
    std::memcpy(ring.get(), static_cast<const uint8_t *>(from) + first, count - first);
}

void packet_queue::copy_out(size_t at, void *to, size_t count) const
{
    const size_t start = at & mask;
    const size_t first = count < mask + 1 - start ? count : mask + 1 - start;
    std::memcpy(to, ring.get() + start, first);
    std::memcpy(static_cast<uint8_t *>(to) + first, ring.get(), count - first);
}

bool packet_queue::push(const uint8_t *bytes, uint32_t length, uint64_t stamp_us)
{
    const size_t at = written.load(std::memory_order_relaxed);
    const size_t used = at - read.load(std::memory_order_acquire);
    const size_t need = sizeof(packet_head) + length;
    if (!ring || need > mask + 1 - used) {
        ++lost_pending;
        dropped_total.fetch_add(1, std::memory_order_relaxed);
        return false;
    }
    const packet_head head{stamp_us, length, lost_pending};
    copy_in(at, &head, sizeof head);
    copy_in(at + sizeof head, bytes, length);
    lost_pending = 0;
    written.store(at + need, std::memory_order_release);
    return true;
}

bool packet_queue::pop(packet_head *head, std::vector<uint8_t> *bytes)
{
    const size_t at = read.load(std::memory_order_relaxed);
    if (written.load(std::memory_order_acquire) == at)
        return false;
    copy_out(at, head, sizeof *head);
    bytes->resize(head->length);
    copy_out(at + sizeof *head, bytes->data(), head->length);
    read.store(at + sizeof *head + head->length, std::memory_order_release);
    return true;
}

}  // namespace smf
