/*
 * Moves bytes through a ring in shared memory that has one reader and one writer. readRing()
 * advances only the head and writeRing() only the tail; each loads the other side's index with
 * acquire and publishes its own with release. Both return 0 when the header fails its checks,
 * which a caller cannot tell from an empty or full ring.
 */
#include "ring.h"

#include <atomic>

namespace zpsim::detail {

namespace {

constexpr size_t kHeadOffset = 0;
constexpr size_t kTailOffset = 4;
constexpr size_t kSizeOffset = 8;

std::atomic_ref<int32_t> field(RingView ring, size_t offset)
{
    return std::atomic_ref<int32_t>(*reinterpret_cast<int32_t*>(ring.base + offset));
}

// The ring's size as the header states it, or 0 when it cannot be trusted.
int32_t checkedSize(RingView ring)
{
    if (ring.base == nullptr) {
        return 0;
    }
    // Read once per call and then passed along, so a header that changes during a copy cannot move
    // the bounds of the loop.
    const int32_t size = field(ring, kSizeOffset).load(std::memory_order_relaxed);
    return size > 0 && size <= ring.capacity() ? size : 0;
}

bool inRange(int32_t index, int32_t size)
{
    return index >= 0 && index < size;
}

int32_t advance(int32_t index, int32_t size)
{
    return index + 1 == size ? 0 : index + 1;
}

} // namespace

void setHeader(RingView ring, int32_t head, int32_t tail, int32_t size)
{
    if (ring.base == nullptr) {
        return;
    }
    field(ring, kHeadOffset).store(head, std::memory_order_release);
    field(ring, kTailOffset).store(tail, std::memory_order_release);
    field(ring, kSizeOffset).store(size, std::memory_order_release);
}

size_t readRing(RingView ring, uint8_t* out, size_t max)
{
    const int32_t size = checkedSize(ring);
    if (size == 0) {
        return 0;
    }
    int32_t head = field(ring, kHeadOffset).load(std::memory_order_relaxed);
    // Pairs with the writer's release of the tail, so the bytes queued before it are visible to
    // the copy below.
    const int32_t tail = field(ring, kTailOffset).load(std::memory_order_acquire);
    if (!inRange(head, size) || !inRange(tail, size)) {
        return 0;
    }
    const uint8_t* storage = ring.base + kRingHeader;
    size_t taken = 0;
    while (taken < max && head != tail) {
        out[taken++] = storage[head];
        head = advance(head, size);
    }
    if (taken > 0) {
        // Published after the copy, because a moved head lets the writer overwrite those slots.
        field(ring, kHeadOffset).store(head, std::memory_order_release);
    }
    return taken;
}

size_t writeRing(RingView ring, const uint8_t* data, size_t n)
{
    const int32_t size = checkedSize(ring);
    if (size == 0) {
        return 0;
    }
    int32_t tail = field(ring, kTailOffset).load(std::memory_order_relaxed);
    const int32_t head = field(ring, kHeadOffset).load(std::memory_order_acquire);
    if (!inRange(head, size) || !inRange(tail, size)) {
        return 0;
    }
    uint8_t* storage = ring.base + kRingHeader;
    size_t queued = 0;
    // One slot stays free, since equal indexes mean an empty ring. With size 4, head 0 and tail 3,
    // the next tail would be 0, so the ring is full at three bytes.
    while (queued < n && advance(tail, size) != head) {
        storage[tail] = data[queued++];
        tail = advance(tail, size);
    }
    if (queued > 0) {
        field(ring, kTailOffset).store(tail, std::memory_order_release);
    }
    return queued;
}

} // namespace zpsim::detail
