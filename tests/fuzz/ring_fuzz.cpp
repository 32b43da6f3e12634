// The ring operations over any header and any attached room: the input sets
// the room (the storage really behind the header, here a heap block of
// exactly that size), the header as the peer wrote it, and then a sequence
// of operations, some of which rewrite the header as a peer may at any time.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "fifo.h"

namespace {

// Reads the input front to back; past its end every value is 0.
class Input
{
public:
    Input(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    bool done() const { return at_ >= size_; }
    uint8_t byte() { return at_ < size_ ? data_[at_++] : 0; }
    int32_t word()
    {
        uint32_t v = 0;
        for (int i = 0; i < 4; ++i) {
            v |= static_cast<uint32_t>(byte()) << (8 * i);
        }
        return static_cast<int32_t>(v);
    }

private:
    const uint8_t* data_;
    size_t size_;
    size_t at_ = 0;
};

void Check(bool ok)
{
    if (!ok) {
        __builtin_trap();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Input in(data, size);
    const int room = in.byte() | (in.byte() & 0x03) << 8; // 0 to 1023 bytes
    auto segment = std::make_unique<unsigned char[]>(FIFO_HEADER_SIZE + static_cast<size_t>(room));
    auto* fifo = reinterpret_cast<tagPortFIFO*>(segment.get());
    fifo->head = in.word();
    fifo->tail = in.word();
    fifo->size = in.word();

    while (!in.done()) {
        const uint8_t op = in.byte();
        const int n = in.byte() * 8 - 16; // -16 to 2024, sometimes negative
        const int limit = n < 0 ? 0 : n;
        switch (op % 8) {
        case 0:
            Check(IsFifoEmpty(fifo, room) <= 1 && IsFifoFull(fifo, room) <= 1);
            break;
        case 1: {
            const int written = WriteFifo(fifo, static_cast<char>(op), room);
            Check(written == 0 || written == 1);
            break;
        }
        case 2: {
            char c = 0;
            const int read = ReadFifo(fifo, &c, room);
            Check(read == 0 || read == 1);
            break;
        }
        case 3: {
            // Exactly n bytes to write, so a read past them is caught.
            std::vector<char> bytes(static_cast<size_t>(limit), static_cast<char>(op));
            const int queued = WrtieFifoBuffer(fifo, bytes.data(), n, room);
            Check(queued >= 0 && queued <= limit && queued < (room > 0 ? room : 1));
            break;
        }
        case 4: {
            std::vector<char> out(static_cast<size_t>(limit));
            const int taken = ReadFifoBuffer(fifo, out.data(), n, room);
            Check(taken >= 0 && taken <= limit && taken < (room > 0 ? room : 1));
            break;
        }
        case 5:
            Check(PurgeFifoBuffer(fifo, n, room) <= 1);
            break;
        case 6:
            // The peer rewrites one field of the header.
            (&fifo->head)[in.byte() % 3] = in.word();
            break;
        case 7:
            // The peer moves its own index legitimately or not.
            fifo->tail = fifo->size > 0
                             ? static_cast<int32_t>((int64_t{fifo->tail} + in.byte()) % fifo->size)
                             : in.word();
            break;
        }
    }
    return 0;
}
