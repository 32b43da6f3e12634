// Byte operations on one FIFO ring. The header lives in a segment the module
// writes, so each operation reads every header field once, checks the
// snapshot against the storage actually attached and works on the snapshot
// only: a bad `size`, `head` or `tail` makes the ring empty and full.

#include "fifo.h"

#include <atomic>
#include <cstdint>

namespace {

struct RingSnapshot
{
    int32_t head;
    int32_t tail;
    int32_t size;
};

int32_t LoadIndex(int32_t& field, std::memory_order order)
{
    return std::atomic_ref<int32_t>(field).load(order);
}

void PublishIndex(int32_t& field, int32_t value)
{
    std::atomic_ref<int32_t>(field).store(value, std::memory_order_release);
}

bool Usable(const RingSnapshot& ring, int room)
{
    return ring.size > 0 && ring.size <= room && ring.head >= 0 && ring.head < ring.size &&
           ring.tail >= 0 && ring.tail < ring.size;
}

int32_t Advance(int32_t index, int32_t size)
{
    return index + 1 == size ? 0 : index + 1;
}

// The reading side owns head; tail is the writer's and is loaded with acquire
// so that the byte it covers is visible.
RingSnapshot ReaderView(tagPortFIFO* fifo)
{
    RingSnapshot ring;
    ring.size = LoadIndex(fifo->size, std::memory_order_relaxed);
    ring.head = LoadIndex(fifo->head, std::memory_order_relaxed);
    ring.tail = LoadIndex(fifo->tail, std::memory_order_acquire);
    return ring;
}

// The writing side owns tail; head is loaded with acquire so that the slot it
// frees has been read before it is overwritten.
RingSnapshot WriterView(tagPortFIFO* fifo)
{
    RingSnapshot ring;
    ring.size = LoadIndex(fifo->size, std::memory_order_relaxed);
    ring.tail = LoadIndex(fifo->tail, std::memory_order_relaxed);
    ring.head = LoadIndex(fifo->head, std::memory_order_acquire);
    return ring;
}

} // namespace

int IsFifoEmpty(tagPortFIFO* fifo, int room)
{
    if (fifo == nullptr) {
        return 1;
    }
    const RingSnapshot ring = ReaderView(fifo);
    return !Usable(ring, room) || ring.head == ring.tail ? 1 : 0;
}

int IsFifoFull(tagPortFIFO* fifo, int room)
{
    if (fifo == nullptr) {
        return 1;
    }
    const RingSnapshot ring = WriterView(fifo);
    return !Usable(ring, room) || Advance(ring.tail, ring.size) == ring.head ? 1 : 0;
}

int WriteFifo(tagPortFIFO* fifo, char c, int room)
{
    if (fifo == nullptr) {
        return 0;
    }
    const RingSnapshot ring = WriterView(fifo);
    if (!Usable(ring, room)) {
        return 0;
    }
    const int32_t next = Advance(ring.tail, ring.size);
    if (next == ring.head) {
        return 0;
    }
    FifoStorage(fifo)[ring.tail] = static_cast<unsigned char>(c);
    PublishIndex(fifo->tail, next);
    return 1;
}

int ReadFifo(tagPortFIFO* fifo, char* c, int room)
{
    if (fifo == nullptr) {
        return 0;
    }
    const RingSnapshot ring = ReaderView(fifo);
    if (!Usable(ring, room) || ring.head == ring.tail) {
        return 0;
    }
    *c = static_cast<char>(FifoStorage(fifo)[ring.head]);
    PublishIndex(fifo->head, Advance(ring.head, ring.size));
    return 1;
}

int WrtieFifoBuffer(tagPortFIFO* fifo, char* data, int n, int room)
{
    int queued = 0;
    while (queued < n && WriteFifo(fifo, data[queued], room)) {
        ++queued;
    }
    return queued;
}

int ReadFifoBuffer(tagPortFIFO* fifo, char* out, int n, int room)
{
    int taken = 0;
    while (taken < n && ReadFifo(fifo, &out[taken], room)) {
        ++taken;
    }
    return taken;
}

int PurgeFifoBuffer(tagPortFIFO* fifo, int n, int room)
{
    for (int dropped = 0; dropped < n; ++dropped) {
        char c;
        if (!ReadFifo(fifo, &c, room)) {
            return 1;
        }
    }
    return 0;
}
