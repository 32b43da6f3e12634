#pragma once

// A FIFO ring: a 12-byte header followed by `size` bytes of storage, laid out
// by the module. One side writes (stores tail), the other reads (stores head).

#include <cstdint>

struct tagPortFIFO
{
    int32_t head;
    int32_t tail;
    int32_t size;
};
constexpr int FIFO_HEADER_SIZE = 12;
static_assert(sizeof(tagPortFIFO) == FIFO_HEADER_SIZE);

inline unsigned char* FifoStorage(tagPortFIFO* fifo)
{
    return reinterpret_cast<unsigned char*>(fifo) + FIFO_HEADER_SIZE;
}

// The ring operations. `room` is the number of storage bytes actually attached
// behind the header: the header is the peer's to write, so a `size`, `head` or
// `tail` that does not fit in it makes the ring empty and full, never a wild
// access. Pass FifoRoom() of the attached segment size.
int IsFifoEmpty(tagPortFIFO* fifo, int room);
int IsFifoFull(tagPortFIFO* fifo, int room);
int WriteFifo(tagPortFIFO* fifo, char c, int room);
int ReadFifo(tagPortFIFO* fifo, char* c, int room);
int WrtieFifoBuffer(tagPortFIFO* fifo, char* data, int n, int room);
int ReadFifoBuffer(tagPortFIFO* fifo, char* out, int n, int room);
int PurgeFifoBuffer(tagPortFIFO* fifo, int n, int room);

// A segment beyond what an int can index is used up to INT32_MAX bytes.
constexpr int FifoRoom(long segmentBytes)
{
    if (segmentBytes <= FIFO_HEADER_SIZE) {
        return 0;
    }
    const long room = segmentBytes - FIFO_HEADER_SIZE;
    return room > INT32_MAX ? INT32_MAX : static_cast<int>(room);
}
